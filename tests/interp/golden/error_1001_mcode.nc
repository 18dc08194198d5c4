(M12 is no M code)
%
G54 G0 X1
M12
M30
