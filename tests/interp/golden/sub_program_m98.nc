(M98 calls a label of the program's own file and M99 returns)
%
G0 X1
M98 P100
G0 X3
M30
O100
G0 X2
M99
