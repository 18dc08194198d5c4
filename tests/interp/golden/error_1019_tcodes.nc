(Two T words on one line)
%
G54 G0 X1
T1 T2
M30
