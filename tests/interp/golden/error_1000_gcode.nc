(G255 is no G code)
%
G54 G0 X1
G255
M30
