(E is no word of the dialect)
%
G54 G0 X1
E5
M30
