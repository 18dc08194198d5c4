(A straight move with a centre offset)
%
G54 G0 X1
G1 X10 I5 F600
M30
