(A lower-case letter)
%
G54 G0 X1
G0 x10
M30
