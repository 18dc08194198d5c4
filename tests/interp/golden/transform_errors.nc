(G51 needs P or all of I, J and K)
%
G54
G51 X0 Y0 I2 J2
M30
