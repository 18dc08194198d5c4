(G68 needs its angle)
%
G54 G0 X1
G68 X0 Y0
M30
