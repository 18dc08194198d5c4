(Two codes of the motion column on one line; G17 G0 X1 before it is fine)
%
G54 G17 G0 X1
G0 G1 X1
M30
