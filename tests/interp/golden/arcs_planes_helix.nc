(A helix in XY, arcs in the XZ and YZ planes, an I-only arc that takes J from its register)
%
G54 G1 X0 Y0 Z0 F600
G2 X10 Y0 Z-2 I5 J0
G18 G3 X20 Z-2 I5 K0
G19 G2 Y10 Z-2 J5 K0
G17 G2 X10 Y10 I-5
M30
