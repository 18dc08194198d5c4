(An output assignment needs a line of its own)
%
#O5=1 G0 X1
M30
