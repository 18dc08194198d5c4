(G10 L2: the offset of G55 becomes where X5 Y6 of the current G54 lies on the machine; the tool stays)
%
G54 G0 X1 Y1
G10 L2 P2 X5 Y6
G1 X2 F600
G55
G0 Y0
M30
