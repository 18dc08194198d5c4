(An output takes 0 or 1)
%
G54 G0 X1
#O5=2
M30
