(setup ModalG53=1)
(Mode 1: G53 alone on a line is refused)
%
G54
G53
M30
