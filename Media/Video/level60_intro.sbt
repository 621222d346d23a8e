1
00:00:00,300 --> 00:00:01,400
The frontier is quiet tonight.

2
00:00:01,500 --> 00:00:02,800
Too quiet.
Stay sharp.

