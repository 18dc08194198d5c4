(Radius compensation: M5 and M9 after the last cut wait behind it, a Z move runs at the offset)
(corner; G41 with a negative diameter compensates on the right)
%
G54 G17 G1 X0 Y-10 Z5 F600
M3 S1000
G41 D-10
G1 X0 Y0
Z-1
X20
Y20
M5
M9
G40
G1 X30 Y20
M30
