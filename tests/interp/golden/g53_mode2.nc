(setup ModalG53=2)
(Mode 2: the offset comes back right after the motion; G53 alone stays in force)
%
G54
G53 G0 Z0
G0 X5
G53
G0 X0
M30
