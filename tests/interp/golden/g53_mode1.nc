(setup ModalG53=1)
(Mode 1: G53 moves in machine coordinates and the work offset is back after the line)
%
G54 G0 X10 Y10
G53 G0 Z0
G0 X0
M30
