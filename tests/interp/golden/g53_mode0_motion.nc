(setup ModalG53=0)
(Mode 0: a motion code on the G53 line is refused)
%
G54
G53 G0 Z0
M30
