(Radius compensation: the same quarter disc under G42: the tool runs inside, the arc shrinks)
(by the radius and the corners end where the offset line meets the offset arc)
%
G54 G17 G1 X0 Y-10 Z0 F600
G42 D10
G1 X0 Y0
Y20
G2 X20 Y0 I0 J-20
G1 X0
G40
G1 X0 Y-10
M30
