(G68 rotates G54 about Z at X0 Y0 by 90 degrees, G51 scales by 2, G69 and G50 remove both)
%
G54 G0 X10 Y0
G68 X0 Y0 R90
G1 X20 F600
G69
G51 X0 Y0 P2
G1 X5
G50
M30
