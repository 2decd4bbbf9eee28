INSERT INTO meta VALUES('next_order',1003);INSERT INTO meta VALUES('next_position',5002);INSERT INTO meta VALUES('next_deal',9003);
INSERT INTO balances VALUES(10001,100000.0,1500.5);
INSERT INTO orders(id,account_id,user_id,seq,pos,dr,type,status,symbol,comment,price,volume,sl,tp,time,validity,usedip,losspoint,winpoint) VALUES(1002,10001,20001,7,0,1,2,0,'XAUUSD','limit',2031.5,0.1,0,0,1765706400,0,0,0,0);
INSERT INTO positions(id,account_id,margin,user_id,order_id,dr,status,symbol,comment,volume,price,cur_price,sl,tp,swap,time,close_time) VALUES(5001,10001,1500.5,20001,1001,1,0,'XAUUSD','',0.1,2030.0,2031.0,0,0,-3.5,1765706400,0);
INSERT INTO deals(id,account_id,posid,dr,status,reason,symbol,comment,volume,price,open_price,profit,swap,commission,a_src,a_dst,time,open_time) VALUES(9001,10001,5001,1,0,0,'XAUUSD','',0.1,2030.0,2030.0,0,0,0,0,0,1765706400,1765706400);
INSERT INTO deals(id,account_id,posid,dr,status,reason,symbol,comment,volume,price,open_price,profit,swap,commission,a_src,a_dst,time,open_time) VALUES(9002,10001,5000,2,1,0,'EURUSD','',1,1.0834,1.0811,230,0,0,0,0,1765706500,1765706000);
