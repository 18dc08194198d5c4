(Axis words before a G word that reads the position back keep their programmed values)
(G54 = X100 Y50 Z-20, G55 = X-100; tool 1 is 25 long)
(setup ToolChangeMode=2)
(tool 1 1 0 6 25 0 0 0 0 0)
%
T1 M6
G54 G0 X3 Y4 Z0
G43
Z5.0 G49 M8
G0 X10 G55
G0 X20 G43
G49
G91 X1 G54
G90
X1 G20 G55
G21
G54 G51 X0 Y0 P2
G0 X10 G50
G68 X0 Y0 R90
G0 X10 G69
Y-5 #909=2
G54 G0 X10
G49 Z5.0
M30
