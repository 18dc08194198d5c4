(Radius compensation: a 20 mm square counter-clockwise under G41 with a 10 mm diameter: every)
(corner is an inside corner, the path is the square shrunk by 5 with sharp corners)
%
G54 G17 G1 X0 Y-10 Z0 F600
G41 D10
G1 X0 Y0
X20
Y20
X0
Y0
G40
G1 X0 Y-10
M30
