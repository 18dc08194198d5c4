(L50 is no L code)
%
G54 G0 X1
L50
M30
