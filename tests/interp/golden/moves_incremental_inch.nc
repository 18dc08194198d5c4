(Inch and incremental: lengths and feeds scale by 25.4, increments add to the target)
%
G54
G20 G91
G1 X1 Y0.5 F10
X1
G90 G21
G0 X0 Y0
M30
