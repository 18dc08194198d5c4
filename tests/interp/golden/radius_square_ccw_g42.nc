(Radius compensation: the same square under G42: every corner is an outside corner and gets an)
(arc about the programmed corner at the smaller feed of its two sides)
%
G54 G17 G1 X0 Y-10 Z0 F600
G42 D10
G1 X0 Y0
X20 F300
Y20 F600
X0 F900
Y0
G40
G1 X0 Y-10
M30
