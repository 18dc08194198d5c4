(An arc that turns the A axis)
%
G54 G0 X1
G2 X10 A5 I5 J0 F600
M30
