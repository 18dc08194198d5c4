(P takes an index 0..9)
%
G54 G0 X1
P10=1
M30
