(Two M words on one line)
%
G54 G0 X1
M3 M8
M30
