(Under a rotation the words are not checked; the move is, in machine coordinates, and counted in the preview)
%
G54 G0 X0 Y0
G68 X0 Y0 R90
G1 X480 F600
G1 X10
G69
M30
