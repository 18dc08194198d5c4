(G92 makes the present position read X0 Y0)
%
G54 G0 X10 Y20
G92 X0 Y0
G0 X5
M30
