(A K offset in the XY plane defines no arc)
%
G54 G1 X0 Y0 F600
G17 G2 X10 K3
M30
