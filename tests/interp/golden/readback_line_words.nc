(Words read before a G word that reads the position back keep their values: T, N, F, S, arc R)
(setup ToolChangeMode=2)
(tool 1 1 0 6 25 0 0 0 0 0)
(tool 3 3 0 4 30 0 0 0 0 0)
%
T1 M6
G0 X0 Y0 Z5
T3 G69 M6
G1 X10 F300
N40 F600 S1200 G50 X20 M3
G2 X30 R5 G69
T1 #909=2 M6
M30
