(Radius compensation: a quarter disc of radius 20 clockwise under G41: the tool runs outside,)
(the arc grows by the radius and each corner gets its arc)
%
G54 G17 G1 X0 Y-10 Z0 F600
G41 D10
G1 X0 Y0
Y20
G2 X20 Y0 I0 J-20
G1 X0
G40
G1 X0 Y-10
M30
