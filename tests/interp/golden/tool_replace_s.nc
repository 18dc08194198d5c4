(With DoReplaceS every S word but S0 becomes ReplaceSby; the tool's feed replaces F words)
(setup DoReplaceS=1 ReplaceSby=8000 ToolChangeMode=2)
(tool 2 1 0 6 50 15000 800 12000 0 0 overrideF)
%
M6 T2
S18000
S0
G1 X10 F300
M30
