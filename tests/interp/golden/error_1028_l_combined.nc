(An L word needs its own line)
%
G54 G0 X1
G1 X1 L47
M30
