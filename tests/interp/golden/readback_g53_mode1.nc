(setup ModalG53=1)
(An axis word before G53 is taken in machine coordinates)
%
G54 G0 X3 Y4
G0 X10 G53
G0 X20
M30
