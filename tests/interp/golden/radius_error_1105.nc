(Radius compensation: a reversal has no side)
%
G54 G17 G1 X0 Y-10 Z0 F600
G42 D10
G1 X0 Y0
X20
X0
M30
