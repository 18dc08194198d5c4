(X twice on one line)
%
G54 G0 X1
G0 X5 X6
M30
