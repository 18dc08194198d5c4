(Arcs by radius: a half circle, the longer way round with a negative radius, an inch radius)
%
G54 G1 X0 Y0 Z0 F600
G2 X10 Y0 R5
G3 X0 Y0 R-5.1
G20
G2 X0.5 Y0 R0.25
G21
M30
