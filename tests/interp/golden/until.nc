(UNTIL after G1 or G4: the move or dwell ends on the condition, and the parser then waits for the machine;
 an axis word after UNTIL beyond its limit is taken to the limit without a message)
%
G54 G1 X10 F600 UNTIL #I3=1
G4 P2 UNTIL #I3=0
G1 UNTIL #I3=1 X-700
M30
