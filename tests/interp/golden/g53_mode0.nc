(setup ModalG53=0)
(Mode 0: G53 stays in force once selected)
%
G54 G0 X10 Y10
G53
G0 X0 Y0
G54
M30
