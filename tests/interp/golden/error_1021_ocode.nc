(O words are not allowed)
%
G54 G0 X1
O100
M30
