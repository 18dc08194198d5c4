(Modal words: plane, units, path mode, distance mode, tool length; G71 does nothing)
%
G54
G18 G61 G49 G71
G19 G64 G43
G17 G62 G91 G20
G90 G21
M30
