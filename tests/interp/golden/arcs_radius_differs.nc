(The centre is 4 from the start and 6 from the end)
%
G54 G1 X0 Y0 F600
G2 X10 Y0 I4 J0
M30
