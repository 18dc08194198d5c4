(Straight moves in G54: rapid, feed, a modal G1 line, the end of the program)
%
G54 G21 G90
G0 X10 Y5 Z2
G1 Z-1 F600
G1 X20
Y15
M30
