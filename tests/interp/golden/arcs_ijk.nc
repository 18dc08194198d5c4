(Arcs by centre offsets: a half circle, a full circle, a counter-clockwise quarter)
%
G54 G17 G1 X0 Y0 Z0 F600
G2 X10 Y0 I5 J0
G2 X10 Y0 I-5 J0
G3 X15 Y5 I0 J5
M30
