(Two S words on one line)
%
G54 G0 X1
S100 S200
M30
