<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AlarmLegend</name>
    <message>
        <source>数值框底色表示报警状态；颜色较深：超过严重限值</source>
        <translation>The fill of a value box shows its alarm state; a deeper shade: past a critical level</translation>
    </message>
    <message>
        <source>报警颜色图例</source>
        <translation>Alarm colour legend</translation>
    </message>
</context>
<context>
    <name>AlarmTable</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>原状态</source>
        <translation>From</translation>
    </message>
    <message>
        <source>新状态</source>
        <translation>To</translation>
    </message>
    <message>
        <source>数值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>限值</source>
        <translation>Limit</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Acknowledged</translation>
    </message>
    <message>
        <source>已确认</source>
        <translation>acknowledged</translation>
    </message>
    <message>
        <source>未确认</source>
        <translation>not acknowledged</translation>
    </message>
    <message>
        <source>级别</source>
        <translation>Severity</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>严重</source>
        <translation>critical</translation>
    </message>
</context>
<context>
    <name>ComparisonTable</name>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>别名</source>
        <translation>Alias</translation>
    </message>
    <message>
        <source>预期</source>
        <translation>Expected</translation>
    </message>
    <message>
        <source>存储</source>
        <translation>Stored</translation>
    </message>
    <message>
        <source>发现</source>
        <translation>Found</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>缺失</source>
        <translation>missing</translation>
    </message>
    <message>
        <source>新增</source>
        <translation>new</translation>
    </message>
    <message>
        <source>移位</source>
        <translation>moved</translation>
    </message>
    <message>
        <source>重复</source>
        <translation>duplicate</translation>
    </message>
    <message>
        <source>有读数未存储</source>
        <translation>reads, not stored</translation>
    </message>
</context>
<context>
    <name>DefaultAccount</name>
    <message>
        <source>用户名不能为空!</source>
        <translation>The user name must not be empty!</translation>
    </message>
    <message>
        <source>密码不能为空!</source>
        <translation>The password must not be empty!</translation>
    </message>
    <message>
        <source>用户名和密码不能超过 %1 个字符!</source>
        <translation>User name and password may not be longer than %1 characters!</translation>
    </message>
    <message>
        <source>两次输入的密码不一致!</source>
        <translation>The two passwords do not match!</translation>
    </message>
    <message>
        <source>无法计算密码的散列值</source>
        <translation>the password could not be hashed</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>QX2760L 温湿度一体式模块工具软件</source>
        <translation>QX2760L Temperature/Humidity Module Service Tool</translation>
    </message>
</context>
<context>
    <name>IniReader</name>
    <message>
        <source>无法读取：%1</source>
        <translation>cannot read: %1</translation>
    </message>
    <message>
        <source>节名缺少结尾的“]”</source>
        <translation>a section name needs its closing &apos;]&apos;</translation>
    </message>
    <message>
        <source>[%1] 重复出现（首次在第 %2 行）</source>
        <translation>[%1] is given twice (first on line %2)</translation>
    </message>
    <message>
        <source>“%1”既不是 [节] 也不是 键=值 行</source>
        <translation>&apos;%1&apos; is neither a [section] nor a key=value line</translation>
    </message>
    <message>
        <source>“%1”位于所有 [节] 之前</source>
        <translation>&apos;%1&apos; stands before any [section]</translation>
    </message>
    <message>
        <source>%1 重复出现（首次在第 %2 行）</source>
        <translation>%1 is given twice (first on line %2)</translation>
    </message>
    <message>
        <source>[%1] 缺少 %2</source>
        <translation>[%1] needs %2</translation>
    </message>
    <message>
        <source>%1 须为 %2 到 %3 的整数，而不是“%4”</source>
        <translation>%1 needs a whole number from %2 to %3, not &apos;%4&apos;</translation>
    </message>
    <message>
        <source>%1 须为 true 或 false，而不是“%2”</source>
        <translation>%1 needs true or false, not &apos;%2&apos;</translation>
    </message>
    <message>
        <source>%1 须为数字，如 30 或 -2.5，而不是“%2”</source>
        <translation>%1 needs a number such as 30 or -2.5, not &apos;%2&apos;</translation>
    </message>
    <message>
        <source>[%1] 没有键 %2</source>
        <translation>[%1] has no key %2</translation>
    </message>
    <message>
        <source>%1：另有 %2 处错误</source>
        <translation>%1: %2 more</translation>
    </message>
    <message>
        <source>%1：第 %2 行：%3</source>
        <translation>%1: line %2: %3</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>KnownSerials</name>
    <message>
        <source>%1：第 %2 行不是地址、通道、位置和序列号的记录</source>
        <translation>%1: line %2 is no record of address, channel, position and serial number</translation>
    </message>
</context>
<context>
    <name>Limits</name>
    <message>
        <source>未知的节 [%1]；节为 [defaults]、[address.A]、[address.A.channel.C] 和 [address.A.channel.C.position.P]（A 为 1 到 %2，C 为 1 到 %3，P 为 1 到 %4）</source>
        <translation>unknown section [%1]; sections are [defaults], [address.A], [address.A.channel.C] and [address.A.channel.C.position.P] (A 1 to %2, C 1 to %3, P 1 to %4)</translation>
    </message>
    <message>
        <source>[%1] 与第 %3 行的 [%2] 是同一节</source>
        <translation>[%1] is [%2] again (line %3)</translation>
    </message>
    <message>
        <source>rise 须为大于 0 的升温 °C 数，而不是 %1</source>
        <translation>rise needs the °C of an increase, above 0, not %1</translation>
    </message>
    <message>
        <source>rise_window 须为大于零、至多 366d 的时间，如 7d、1h、90m、30s 或秒数，而不是“%1”</source>
        <translation>rise_window needs a time above zero and at most 366d, such as 7d, 1h, 90m, 30s or plain seconds, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>hysteresis 须为 0 或更大的 °C 数，而不是 %1</source>
        <translation>hysteresis needs 0 or more °C, not %1</translation>
    </message>
    <message>
        <source>%1 %2%3 高于 %4 %5%6</source>
        <translation>%1 %2%3 is above %4 %5%6</translation>
    </message>
    <message>
        <source>%1 %2%3 不低于 %4 %5%6</source>
        <translation>%1 %2%3 is not below %4 %5%6</translation>
    </message>
    <message>
        <source>rise 需要 rise_window（在本节或更宽的节中）</source>
        <translation>rise needs a rise_window, here or in a wider section</translation>
    </message>
    <message>
        <source>（取自 [%1]）</source>
        <translation> (from [%1])</translation>
    </message>
</context>
<context>
    <name>LoginWindow</name>
    <message>
        <source>系统出错提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source> 登录失败，请检查您是否有此权限或与系统管理员联系！</source>
        <translation> Login failed. Please check that you are authorised, or contact the system administrator!</translation>
    </message>
</context>
<context>
    <name>PortMap</name>
    <message>
        <source>ports.map 第 %1 条记录的网络地址 %2 无法使用：%3</source>
        <translation>ports.map, record %1: the network address %2 cannot be used: %3</translation>
    </message>
    <message>
        <source>ports.map 第 %1 条记录无法识别（应为：端口号,&quot;设备路径&quot; 或 端口号,&quot;tcp://主机:端口&quot;，端口号 %2 至 %3）</source>
        <translation>ports.map, record %1 is not understood (it should be number,&quot;device path&quot; or number,&quot;tcp://host:port&quot;, with a number from %2 to %3)</translation>
    </message>
    <message>
        <source>ports.map 第 %1 条记录重复了端口 COM%2</source>
        <translation>ports.map, record %1 repeats port COM%2</translation>
    </message>
    <message>
        <source>ports.map 无法读取</source>
        <translation>ports.map cannot be read</translation>
    </message>
</context>
<context>
    <name>PortTransport</name>
    <message>
        <source>ports.map 没有给端口 COM%1 指定设备</source>
        <translation>ports.map names no device for port COM%1</translation>
    </message>
    <message>
        <source>%1；%2</source>
        <translation>%1; %2</translation>
    </message>
</context>
<context>
    <name>ReceivePath</name>
    <message>
        <source>校验错误</source>
        <translation>Checksum error</translation>
    </message>
    <message>
        <source>地址不符</source>
        <translation>Wrong address</translation>
    </message>
    <message>
        <source>功能码不符</source>
        <translation>Wrong function code</translation>
    </message>
    <message>
        <source>长度不符</source>
        <translation>Wrong length</translation>
    </message>
</context>
<context>
    <name>RequestSequence</name>
    <message>
        <source>等待响应中...(如果3秒内未响应，请检查命令或硬件！)</source>
        <translation>Waiting for the answer... (if none comes within 3 seconds, check the command or the hardware!)</translation>
    </message>
    <message>
        <source>“%1”中的“%2”%3，命令未发送。</source>
        <translation>&quot;%2&quot; in &quot;%1&quot; %3; the command was not sent.</translation>
    </message>
    <message>
        <source>#设备下：</source>
        <translation># device:</translation>
    </message>
    <message>
        <source>不是 0 到 255 之间的数</source>
        <translation>is not a number from 0 to 255</translation>
    </message>
    <message>
        <source>不是数</source>
        <translation>is not a number</translation>
    </message>
    <message>
        <source>请指定正确的模块及通道编号</source>
        <translation>Please give a valid module and channel number</translation>
    </message>
    <message>
        <source>端口未打开：COM%1，未发送。请在“仪器设置”页打开端口。</source>
        <translation>port not open: COM%1, nothing sent. Open the port on the Settings tab.</translation>
    </message>
</context>
<context>
    <name>SensorIdentity</name>
    <message>
        <source>（无）</source>
        <translation>(none)</translation>
    </message>
</context>
<context>
    <name>SensorNames</name>
    <message>
        <source>原始值 %1，修正值 %2（偏移 %3）</source>
        <translation>raw %1, corrected %2 (offset %3)</translation>
    </message>
    <message>
        <source>序列号 %1</source>
        <translation>serial number %1</translation>
    </message>
</context>
<context>
    <name>SensorsFile</name>
    <message>
        <source>%1：第 %2 行：%3</source>
        <translation>%1: line %2: %3</translation>
    </message>
    <message>
        <source>有 %1 个字段；每行为序列号、别名和偏移</source>
        <translation>%1 fields; a line holds serial number, alias and offset</translation>
    </message>
    <message>
        <source>“%1”不是序列号（如 28 1C 7A 5B 06 00 00 75）</source>
        <translation>&apos;%1&apos; is no serial number such as 28 1C 7A 5B 06 00 00 75</translation>
    </message>
    <message>
        <source>偏移“%1”不是 -100.00 到 100.00 之间的度数</source>
        <translation>the offset &apos;%1&apos; is no number of degrees from -100.00 to 100.00</translation>
    </message>
    <message>
        <source>%1 已在第 %2 行命名</source>
        <translation>%1 is named on line %2 already</translation>
    </message>
</context>
<context>
    <name>SerialDevices</name>
    <message>
        <source>没有权限打开 %1：只有用户 %2 能读写它。请让管理员修改该设备的权限。</source>
        <translation>No permission to open %1: only the user %2 may read and write it. Ask the administrator to change the device&apos;s permissions.</translation>
    </message>
    <message>
        <source>没有权限打开 %1：用户 %2 已加入用户组 %3，但要重新登录后才生效。请注销并重新登录。</source>
        <translation>No permission to open %1: the user %2 has been added to the group %3, but that takes effect only at the next login. Please log out and log in again.</translation>
    </message>
    <message>
        <source>没有权限打开 %1：它属于用户组 %2。请让管理员把用户 %3 加入该组（sudo usermod -aG %2 %3），然后重新登录。</source>
        <translation>No permission to open %1: it belongs to the group %2. Ask the administrator to add the user %3 to that group (sudo usermod -aG %2 %3), then log in again.</translation>
    </message>
</context>
<context>
    <name>SerialPortTransport</name>
    <message>
        <source>%1 已被其他程序占用</source>
        <translation>%1 is in use by another program</translation>
    </message>
    <message>
        <source>找不到设备 %1，请检查适配器是否已插好</source>
        <translation>Device %1 not found; check that the adapter is plugged in</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 不再响应，适配器可能已被拔出</source>
        <translation>%1 no longer responds; the adapter may have been unplugged</translation>
    </message>
    <message>
        <source>%1 不是串口</source>
        <translation>%1 is not a serial port</translation>
    </message>
</context>
<context>
    <name>SerialWriting</name>
    <message>
        <source>请按正确的格式，先导入正确的传感器序列号</source>
        <translation>First import valid sensor serial numbers in the right format</translation>
    </message>
</context>
<context>
    <name>StatusLamps</name>
    <message>
        <source>数据采集通讯状态指示</source>
        <translation>Data acquisition communication status</translation>
    </message>
    <message>
        <source>绿：请求已发出，或应答已收到</source>
        <translation>Green: request sent, or answer received</translation>
    </message>
    <message>
        <source>黄：测量请求发送中，等待应答</source>
        <translation>Yellow: measurement request being sent, awaiting the answer</translation>
    </message>
    <message>
        <source>红：端口未打开，请求未发出</source>
        <translation>Red: port not open, request not sent</translation>
    </message>
</context>
<context>
    <name>TcpEndpoint</name>
    <message>
        <source>网络地址中不能有空格</source>
        <translation>no spaces are allowed in it</translation>
    </message>
    <message>
        <source>网络地址应写成 tcp://主机:端口</source>
        <translation>write it as tcp://host:port</translation>
    </message>
    <message>
        <source>tcp:// 后面缺少主机名或 IP 地址</source>
        <translation>tcp:// needs a host name or IP address</translation>
    </message>
    <message>
        <source>主机应为主机名、IPv4 地址或方括号中的 IPv6 地址（如 tcp://[fe80::1]:4001）</source>
        <translation>the host must be a host name, an IPv4 address or an IPv6 address in brackets (tcp://[fe80::1]:4001)</translation>
    </message>
    <message>
        <source>缺少端口号（tcp://主机:端口）</source>
        <translation>the port number is missing (tcp://host:port)</translation>
    </message>
    <message>
        <source>端口号应为 1 至 65535 的整数</source>
        <translation>the port must be a whole number from 1 to 65535</translation>
    </message>
</context>
<context>
    <name>TcpTransport</name>
    <message>
        <source>正在连接 %1，请稍候</source>
        <translation>Connecting to %1, please wait</translation>
    </message>
    <message>
        <source>连接 %1 超时：%2 毫秒内没有建立连接，请检查地址和网络</source>
        <translation>Connecting to %1 timed out: no connection within %2 ms; check the address and the network</translation>
    </message>
    <message>
        <source>%1 拒绝了连接：该端口上没有服务在监听</source>
        <translation>%1 refused the connection: nothing listens on that port</translation>
    </message>
    <message>
        <source>找不到主机 %1，请检查主机名</source>
        <translation>Host %1 not found; check the host name</translation>
    </message>
    <message>
        <source>无法到达 %1（没有通往该地址的网络路由）：%2</source>
        <translation>Cannot reach %1 (no network route to that address): %2</translation>
    </message>
    <message>
        <source>已取消连接 %1</source>
        <translation>Connecting to %1 was cancelled</translation>
    </message>
    <message>
        <source>无法连接 %1：%2</source>
        <translation>Cannot connect to %1: %2</translation>
    </message>
    <message>
        <source>对方关闭了连接</source>
        <translation>the other side closed the connection</translation>
    </message>
    <message>
        <source>与 %1 的连接已断开（%2）</source>
        <translation>The connection to %1 was lost (%2)</translation>
    </message>
</context>
<context>
    <name>TrafficTable</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>时刻(微秒)</source>
        <translation>Monotonic (µs)</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>字节数</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Checksum</translation>
    </message>
    <message>
        <source>应答</source>
        <translation>Answer</translation>
    </message>
    <message>
        <source>间隔(毫秒)</source>
        <translation>Latency (ms)</translation>
    </message>
    <message>
        <source>含义</source>
        <translation>Meaning</translation>
    </message>
    <message>
        <source>字节</source>
        <translation>Bytes</translation>
    </message>
</context>
<context>
    <name>TrendChart</name>
    <message>
        <source>单击数值框添加或移除传感器（最多 16 个）。拖框放大，右键缩小，滚轮缩放，中键或 Shift+拖动平移，Home 复位。图下一栏标出未接线、未识别和可疑（85.00 上电值）的读数。未选传感器时，图中是每个通道每次读数的最低（虚线）、平均（实线）和最高值（点线）。</source>
        <translation>Click a value box to add or remove its sensor (16 at most). Drag a frame to zoom in, right-click to zoom out, turn the wheel to zoom, drag with the middle button or with Shift to pan, Home to reset. The strip below the chart marks readings not wired, with no ID and suspect (the 85.00 power-on value). With no sensor chosen, the chart shows each channel&apos;s minimum (dashed), average (solid) and maximum (dotted) of every reading.</translation>
    </message>
</context>
<context>
    <name>ValueGrid</name>
    <message>
        <source>温度组1</source>
        <translation>Temp. 1</translation>
    </message>
    <message>
        <source>温度组2</source>
        <translation>Temp. 2</translation>
    </message>
    <message>
        <source>温度组3</source>
        <translation>Temp. 3</translation>
    </message>
    <message>
        <source>温湿度组</source>
        <translation>Temp./RH</translation>
    </message>
    <message>
        <source>温度组5</source>
        <translation>Temp. 5</translation>
    </message>
    <message>
        <source>温度组6</source>
        <translation>Temp. 6</translation>
    </message>
    <message>
        <source>温度组7</source>
        <translation>Temp. 7</translation>
    </message>
    <message>
        <source>温度组8</source>
        <translation>Temp. 8</translation>
    </message>
    <message>
        <source>温度组9</source>
        <translation>Temp. 9</translation>
    </message>
    <message>
        <source>温度组10</source>
        <translation>Temp. 10</translation>
    </message>
    <message>
        <source>行号</source>
        <translation>row number</translation>
    </message>
    <message>
        <source>红色：等待数值</source>
        <translation>red: awaiting a value</translation>
    </message>
    <message>
        <source>黑色</source>
        <translation>black</translation>
    </message>
</context>
<context>
    <name>alarms</name>
    <message>
        <source>正常</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>超上限</source>
        <translation>above high limit</translation>
    </message>
    <message>
        <source>超下限</source>
        <translation>below low limit</translation>
    </message>
    <message>
        <source>升温过快</source>
        <translation>rising too fast</translation>
    </message>
    <message>
        <source>传感器故障</source>
        <translation>sensor fault</translation>
    </message>
    <message>
        <source>可疑(上电值)</source>
        <translation>suspect (power-on value)</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no answer</translation>
    </message>
</context>
<context>
    <name>handlers::Alarms</name>
    <message>
        <source>没有限值文件 %1：只判断故障、可疑值和无应答。</source>
        <translation>No limits file %1: only faults, suspect values and silence are judged.</translation>
    </message>
    <message>
        <source>报警已开启，限值取自 %1。</source>
        <translation>Alarms are on, with the limits from %1.</translation>
    </message>
    <message>
        <source>报警 %1</source>
        <translation>Alarms %1</translation>
    </message>
    <message>
        <source>无法检查报警限值：
%1</source>
        <translation>Cannot check the alarm limits:
%1</translation>
    </message>
    <message>
        <source>报警限值有误，未保存：
%1</source>
        <translation>The alarm limits have mistakes and were not saved:
%1</translation>
    </message>
    <message>
        <source>报警限值无法保存到 %1：
%2</source>
        <translation>The alarm limits cannot be saved to %1:
%2</translation>
    </message>
    <message>
        <source>限值文件有误，数值限值已关闭，仍判断故障、可疑值和无应答：
%1</source>
        <translation>The limits file has mistakes, so the value limits are off; faults, suspect values and silence are still judged:
%1</translation>
    </message>
    <message>
        <source>报警限值文件有误，数值限值已关闭；故障、可疑值和无应答仍报警：
%1</source>
        <translation>The alarm limits file has mistakes, so the value limits are off; faults, suspect values and no answer still raise alarms:
%1</translation>
    </message>
    <message>
        <source>报警 %1 (未确认 %2)</source>
        <translation>Alarms %1 (%2 unack.)</translation>
    </message>
    <message>
        <source>报警 %1 个，未确认 %2 个</source>
        <translation>%1 alarms, %2 unacknowledged</translation>
    </message>
    <message>
        <source>当前报警：%1 个，未确认 %2 个</source>
        <translation>Active alarms: %1, unacknowledged: %2</translation>
    </message>
    <message>
        <source>历史：每次状态变化，最新在前（%1 条，最多保留 %2 条）</source>
        <translation>History: every change of state, newest first (%1, keeping at most %2)</translation>
    </message>
</context>
<context>
    <name>handlers::CableView</name>
    <message>
        <source>模块地址 %1，%2</source>
        <translation>Module address %1, %2</translation>
    </message>
    <message>
        <source>尚无读数</source>
        <translation>no reading yet</translation>
    </message>
    <message>
        <source>导出报告</source>
        <translation>Export report</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)|*.pdf|PNG 图片 (*.png)|*.png|CSV 文件 (*.csv)|*.csv</source>
        <translation>PDF files (*.pdf)|*.pdf|PNG images (*.png)|*.png|CSV files (*.csv)|*.csv</translation>
    </message>
    <message>
        <source>序列号 %1</source>
        <translation>serial number %1</translation>
    </message>
    <message>
        <source>报告无法保存到 %1：
%2</source>
        <translation>The report could not be saved to %1:
%2</translation>
    </message>
</context>
<context>
    <name>handlers::ImportCommand</name>
    <message>
        <source>输入的文件数据格式有误！请检查</source>
        <translation>The file&apos;s data format is wrong! Please check it.</translation>
    </message>
    <message>
        <source>%1 第%2行：序列号个数为%3，不能为负数</source>
        <translation>%1 line %2: the count of serial numbers is %3; it cannot be negative</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>序列号文件 (*.txt)|*.txt|所有文件（*）|*.*</source>
        <translation>Serial-number files (*.txt)|*.txt|All files (*)|*.*</translation>
    </message>
    <message>
        <source>本次共导入%1个序列号</source>
        <translation>%1 serial numbers imported</translation>
    </message>
    <message>
        <source> [无效]</source>
        <translation> [invalid]</translation>
    </message>
</context>
<context>
    <name>handlers::ManualReadIn</name>
    <message>
        <source>通道 </source>
        <translation>Channel </translation>
    </message>
    <message>
        <source> 编号</source>
        <translation> position </translation>
    </message>
    <message>
        <source> -&gt;序列号：</source>
        <translation> -&gt; serial number: </translation>
    </message>
    <message>
        <source>识别  [成功]</source>
        <translation>recognition  [succeeded]</translation>
    </message>
    <message>
        <source>识别  [失败]</source>
        <translation>recognition  [failed]</translation>
    </message>
</context>
<context>
    <name>handlers::Measurement</name>
    <message>
        <source>“%1”中的“%2”不是 0 到 65535 之间的毫秒数，循环未启动。</source>
        <translation>&quot;%2&quot; in &quot;%1&quot; is not a number of milliseconds from 0 to 65535; the cycle was not started.</translation>
    </message>
</context>
<context>
    <name>handlers::ModuleSettingsPanel</name>
    <message>
        <source>不是 -32768 到 32767 之间的数</source>
        <translation>is not a number from -32768 to 32767</translation>
    </message>
    <message>
        <source>模块通道数最大为1，最大为10，请检查后再保存</source>
        <translation>Channels per module must be from 1 to 10. Please check and save again.</translation>
    </message>
    <message>
        <source>设备地址最小值为1，最大为250，请检查后再保存</source>
        <translation>The device address must be from 1 to 250. Please check and save again.</translation>
    </message>
    <message>
        <source>一个通道最多接传感器数为160，最少为1，请检查后再保存</source>
        <translation>A channel takes 1 to 160 sensors. Please check and save again.</translation>
    </message>
    <message>
        <source>设备初始设置保存失败：%1</source>
        <translation>The module settings could not be saved: %1</translation>
    </message>
    <message>
        <source>系统提示</source>
        <translation>System Message</translation>
    </message>
    <message>
        <source>设备初始设置保存成功</source>
        <translation>Module settings saved</translation>
    </message>
</context>
<context>
    <name>handlers::ReadingLogging</name>
    <message>
        <source>记录到文件</source>
        <translation>Log to File</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)|*.csv|所有文件 (*.*)|*.*</source>
        <translation>CSV files (*.csv)|*.csv|All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>无法写入记录文件：
%1</source>
        <translation>Cannot write the log file:
%1</translation>
    </message>
    <message>
        <source>正在记录到 %1</source>
        <translation>Logging to %1</translation>
    </message>
    <message>
        <source>记录文件无法写入，记录已停止：
%1</source>
        <translation>The log file cannot be written; logging has stopped:
%1</translation>
    </message>
</context>
<context>
    <name>handlers::SensorIdentity</name>
    <message>
        <source>模块的应答有误（%1），操作已停止。</source>
        <translation>The module answered wrongly (%1); the operation has stopped.</translation>
    </message>
    <message>
        <source>正在读取地址 %1 通道 %2 的 %3 个位置……</source>
        <translation>Reading %3 positions of address %1, channel %2...</translation>
    </message>
    <message>
        <source>地址 %1 通道 %2：%3 个位置，%4 个不正常。</source>
        <translation>Address %1, channel %2: %3 positions, %4 not ok.</translation>
    </message>
    <message>
        <source>未导入预期的序列号文件，只比较存储的和测到的。</source>
        <translation> No expected serial-number file imported: stored and found are compared only.</translation>
    </message>
    <message>
        <source>比较结果“%1”保存失败：%2</source>
        <translation>The comparison could not be saved to &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>请先选择一个缺失或读数为“未识别”的位置。</source>
        <translation>First select a position that is missing or reads &quot;no ID&quot;.</translation>
    </message>
    <message>
        <source>正在读入通道 %1 上接入的传感器……</source>
        <translation>Reading in the sensor attached to channel %1...</translation>
    </message>
    <message>
        <source>通道 %1 上未识别到传感器：请只接入新传感器（模块一次只能读入一个），未写入任何序列号。</source>
        <translation>No sensor recognised on channel %1: attach the new sensor alone (the module reads in one at a time). No serial number was written.</translation>
    </message>
    <message>
        <source>通道 %1 位置 %2
旧序列号：%3
新序列号：%4

把新序列号写到这个位置？</source>
        <translation>Channel %1, position %2
Old serial number: %3
New serial number: %4

Write the new serial number at this position?</translation>
    </message>
    <message>
        <source>模块未确认位置 %1 的写入，传感器没有更换，未记录。</source>
        <translation>The module did not confirm the write at position %1: the sensor is not replaced and nothing was recorded.</translation>
    </message>
    <message>
        <source>位置 %1 读回的序列号是 %2，不是 %3：传感器没有更换，未记录。</source>
        <translation>Position %1 reads back as %2, not %3: the sensor is not replaced and nothing was recorded.</translation>
    </message>
    <message>
        <source>正在与模块通信，请等这一步结束后再试。</source>
        <translation>The module is busy with the step under way; try again when it has ended.</translation>
    </message>
    <message>
        <source>请只在通道%1上接入新传感器，然后继续</source>
        <translation>Attach only the new sensor to channel %1, then continue.</translation>
    </message>
    <message>
        <source>传感器已更换（通道%1 位置 %2：%3 -&gt; %4），但未能记录到“%5”：%6</source>
        <translation>The sensor is replaced (channel %1, position %2: %3 -&gt; %4), but it could not be recorded in &quot;%5&quot;: %6</translation>
    </message>
    <message>
        <source>已更换通道%1 位置 %2 的传感器：
%3 -&gt; %4
新序列号已写入并读回核对，已记录到“%5”。</source>
        <translation>Replaced the sensor at channel %1, position %2:
%3 -&gt; %4
The new serial number was written and read back; recorded in &quot;%5&quot;.</translation>
    </message>
    <message>
        <source>地址 %1 通道 %2 未能比较：%3</source>
        <translation>Address %1 channel %2 could not be compared: %3</translation>
    </message>
    <message>
        <source>通道 %1 位置 %2 的更换已停止：%3
未记录。请在模块应答后点“重新比较”，核对这个位置存的序列号。</source>
        <translation>The replacement at channel %1 position %2 stopped: %3
Nothing was recorded. Once the module answers, click &quot;Compare Again&quot; to check the serial number stored at this position.</translation>
    </message>
    <message>
        <source>模块读入新传感器时改了位置 %1，未能改回 %2（%3）：请核对下面的比较，必要时重新更换。</source>
        <translation>The module changed position %1 while reading in the new sensor, and it could not be set back to %2 (%3): check the comparison below and replace again if needed.</translation>
    </message>
    <message>
        <source>读回不符</source>
        <translation>it reads back otherwise</translation>
    </message>
</context>
<context>
    <name>handlers::SensorNames</name>
    <message>
        <source>sensors.csv 中有以下错误，这些行未采用，其余照常使用：
%1</source>
        <translation>sensors.csv has these mistakes; those lines are left out, the rest applies:
%1</translation>
    </message>
</context>
<context>
    <name>handlers::SerialPanel</name>
    <message>
        <source>所选的串行端口已被其他设备所使用!</source>
        <translation>The selected serial port is already in use by another device!</translation>
    </message>
    <message>
        <source>系统信息</source>
        <translation>System Information</translation>
    </message>
    <message>
        <source>请在列表中选择串口（COM1 至 COM25）。</source>
        <translation>Please choose a serial port from the list (COM1 to COM25).</translation>
    </message>
    <message>
        <source>无法连接 COM%1 的串口服务器：%2</source>
        <translation>Cannot connect to the serial device server of COM%1: %2</translation>
    </message>
    <message>
        <source>无法打开串口 COM%1：%2</source>
        <translation>Cannot open serial port COM%1: %2</translation>
    </message>
    <message>
        <source>串口设置保存失败：%1</source>
        <translation>The serial port settings could not be saved: %1</translation>
    </message>
    <message>
        <source>系统提示</source>
        <translation>System Message</translation>
    </message>
    <message>
        <source>串口设置保存成功</source>
        <translation>Serial port settings saved</translation>
    </message>
    <message>
        <source>串口 COM%1 已断开（%2），请检查连接后重新打开端口。</source>
        <translation>Serial port COM%1 was disconnected (%2). Check the connection, then open the port again.</translation>
    </message>
    <message>
        <source>端口已打开：%1</source>
        <translation>Port open: %1</translation>
    </message>
    <message>
        <source>端口已断开：%1：%2</source>
        <translation>Port lost: %1: %2</translation>
    </message>
    <message>
        <source>端口未能打开：%1：%2</source>
        <translation>Port could not be opened: %1: %2</translation>
    </message>
    <message>
        <source>端口已关闭：%1</source>
        <translation>Port closed: %1</translation>
    </message>
</context>
<context>
    <name>handlers::SerialReading</name>
    <message>
        <source>超过了一次最多可读取的 %1 个位置</source>
        <translation>is more than the %1 positions one read can cover</translation>
    </message>
    <message>
        <source>#设备,通道</source>
        <translation># device, channel </translation>
    </message>
    <message>
        <source>下：</source>
        <translation>:</translation>
    </message>
    <message>
        <source>“%1”中的“%2”不是 0 到 %3 之间的数，序列号未保存。</source>
        <translation>&quot;%2&quot; in &quot;%1&quot; is not a number from 0 to %3; the serial numbers were not saved.</translation>
    </message>
    <message>
        <source>序列号文件“%1”保存失败：%2</source>
        <translation>The serial-number file &quot;%1&quot; could not be saved: %2</translation>
    </message>
</context>
<context>
    <name>handlers::SerialSearch</name>
    <message>
        <source>通道</source>
        <translation>Channel </translation>
    </message>
    <message>
        <source> 发现传感器个数为：</source>
        <translation> sensors found: </translation>
    </message>
</context>
<context>
    <name>handlers::SerialWriting</name>
    <message>
        <source>不是 0 到 255 之间的数</source>
        <translation>is not a number from 0 to 255</translation>
    </message>
    <message>
        <source>不是 00 到 FF 之间的十六进制数</source>
        <translation>is not a hexadecimal number from 00 to FF</translation>
    </message>
    <message>
        <source>不在导入的序列号 1 到 128 之间</source>
        <translation>is not among the imported serial numbers 1 to 128</translation>
    </message>
    <message>
        <source>导入的第 %1 个序列号“%2”不足 8 个字节，命令未发送。</source>
        <translation>Imported serial number %1 &quot;%2&quot; has fewer than 8 bytes; the command was not sent.</translation>
    </message>
    <message>
        <source>不是数</source>
        <translation>is not a number</translation>
    </message>
    <message>
        <source>已是最后一个了</source>
        <translation>This is already the last one</translation>
    </message>
    <message>
        <source>不是 0 到 65535 之间的毫秒数</source>
        <translation>is not a number of milliseconds from 0 to 65535</translation>
    </message>
    <message>
        <source>操作结束</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>导入到 %1通道 %2#位置 %3</source>
        <translation>Written to channel %1, position %2 %3</translation>
    </message>
    <message>
        <source>[成功]</source>
        <translation>[OK]</translation>
    </message>
    <message>
        <source>[失败]</source>
        <translation>[failed]</translation>
    </message>
</context>
<context>
    <name>handlers::TrafficMonitor</name>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>已记录 %1 帧（最多保留 %2 帧），显示 %3 帧</source>
        <translation>%1 frames recorded (at most %2 kept), %3 shown</translation>
    </message>
    <message>
        <source>，已暂停</source>
        <translation>, paused</translation>
    </message>
    <message>
        <source>请输入要查找的十六进制字节，例如 28 5C。</source>
        <translation>Enter the hex bytes to find, for example 28 5C.</translation>
    </message>
    <message>
        <source>未找到 %1</source>
        <translation>%1 not found</translation>
    </message>
    <message>
        <source>请先选择要复制的行</source>
        <translation>Select the rows to copy first</translation>
    </message>
    <message>
        <source>已复制 %1 行</source>
        <translation>%1 rows copied</translation>
    </message>
    <message>
        <source>保存监视记录</source>
        <translation>Save the monitor record</translation>
    </message>
    <message>
        <source>文本文件 (*.txt)|*.txt|CSV 文件 (*.csv)|*.csv</source>
        <translation>Text file (*.txt)|*.txt|CSV file (*.csv)|*.csv</translation>
    </message>
    <message>
        <source>监视记录无法保存到 %1：
%2</source>
        <translation>The monitor record cannot be saved to %1:
%2</translation>
    </message>
    <message>
        <source>已保存 %1 帧到 %2</source>
        <translation>%1 frames saved to %2</translation>
    </message>
</context>
<context>
    <name>handlers::TrendChart</name>
    <message>
        <source>图中已有 16 个传感器：先单击其中一个的数值框把它移除，再添加“%1”。</source>
        <translation>The chart already shows 16 sensors: click the value box of one of them to remove it, then add &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>  最小 %1  最大 %2  平均 %3</source>
        <translation>  min %1  max %2  mean %3</translation>
    </message>
    <message>
        <source>  无数值</source>
        <translation>  no values</translation>
    </message>
    <message numerus="yes">
        <source>  故障 %n 次</source>
        <translation>
            <numerusform>  %n fault</numerusform>
            <numerusform>  %n faults</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>  可疑 %n 次</source>
        <translation>
            <numerusform>  %n suspect value</numerusform>
            <numerusform>  %n suspect values</numerusform>
        </translation>
    </message>
    <message>
        <source>导出图片</source>
        <translation>Export Picture</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png)|*.png</source>
        <translation>PNG images (*.png)|*.png</translation>
    </message>
    <message>
        <source>图片无法保存到 %1：
%2</source>
        <translation>The picture could not be saved to %1:
%2</translation>
    </message>
    <message>
        <source>导出数据</source>
        <translation>Export Data</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)|*.csv</source>
        <translation>CSV files (*.csv)|*.csv</translation>
    </message>
    <message>
        <source>数据无法保存到 %1：
%2</source>
        <translation>The data could not be saved to %1:
%2</translation>
    </message>
</context>
<context>
    <name>measure</name>
    <message>
        <source>未接线</source>
        <translation>not wired</translation>
    </message>
    <message>
        <source>未识别</source>
        <translation>no ID</translation>
    </message>
</context>
<context>
    <name>monitor</name>
    <message>
        <source>异常 %1</source>
        <translation>Exception %1</translation>
    </message>
    <message>
        <source> 非法功能</source>
        <translation> illegal function</translation>
    </message>
    <message>
        <source> 非法数据地址</source>
        <translation> illegal data address</translation>
    </message>
    <message>
        <source> 非法数据值</source>
        <translation> illegal data value</translation>
    </message>
    <message>
        <source> 从站设备故障</source>
        <translation> server device failure</translation>
    </message>
    <message>
        <source>读测量值 地址%1 通道%2 起始%3 数量%4</source>
        <translation>Read values address %1 channel %2 start %3 count %4</translation>
    </message>
    <message>
        <source> 功能码%1</source>
        <translation> function %1</translation>
    </message>
    <message>
        <source>读地址 地址%1</source>
        <translation>Read address address %1</translation>
    </message>
    <message>
        <source>改地址 地址%1 新地址%2</source>
        <translation>Change address address %1 new address %2</translation>
    </message>
    <message>
        <source>搜索传感器 地址%1 首通道%2 通道数%3</source>
        <translation>Search sensors address %1 first channel %2 channels %3</translation>
    </message>
    <message>
        <source>读序列号 地址%1 通道%2 数量%3</source>
        <translation>Read serials address %1 channel %2 count %3</translation>
    </message>
    <message>
        <source>读入序列号 地址%1 通道%2 位置%3</source>
        <translation>Read in serial address %1 channel %2 position %3</translation>
    </message>
    <message>
        <source>写序列号 地址%1 通道%2 位置%3 %4</source>
        <translation>Write serial address %1 channel %2 position %3 %4</translation>
    </message>
    <message>
        <source>功能码%1 地址%2</source>
        <translation>Function %1 address %2</translation>
    </message>
    <message>
        <source>应答 %1 个值: %2</source>
        <translation>Answer %1 values: %2</translation>
    </message>
    <message>
        <source>%1 个未接线</source>
        <translation>%1 not wired</translation>
    </message>
    <message>
        <source>%1 个未识别</source>
        <translation>%1 no ID</translation>
    </message>
    <message>
        <source>应答 %1 个序列号: %2</source>
        <translation>Answer %1 serials: %2</translation>
    </message>
    <message>
        <source> (%1 个空)</source>
        <translation> (%1 empty)</translation>
    </message>
    <message>
        <source>应答 模块地址%1</source>
        <translation>Answer module address %1</translation>
    </message>
    <message>
        <source>应答 新地址%1</source>
        <translation>Answer new address %1</translation>
    </message>
    <message>
        <source>通道%1 %2 个</source>
        <translation>channel %1: %2</translation>
    </message>
    <message>
        <source>应答 找到传感器: %1</source>
        <translation>Answer sensors found: %1</translation>
    </message>
    <message>
        <source>应答 未读到传感器</source>
        <translation>Answer no sensor read</translation>
    </message>
    <message>
        <source>应答 读入 %1</source>
        <translation>Answer read in %1</translation>
    </message>
    <message>
        <source>位置%1 %2</source>
        <translation>position %1 %2</translation>
    </message>
    <message>
        <source>应答 写序列号 %1</source>
        <translation>Answer write serial %1</translation>
    </message>
    <message>
        <source>应答 已写入 %1</source>
        <translation>Answer written %1</translation>
    </message>
    <message>
        <source>应答 未写入 %1</source>
        <translation>Answer not written %1</translation>
    </message>
    <message>
        <source>应答 写入不符 %1</source>
        <translation>Answer written differently %1</translation>
    </message>
    <message>
        <source>应答 功能码%1 地址%2</source>
        <translation>Answer function %1 address %2</translation>
    </message>
    <message>
        <source>读测量值</source>
        <translation>Read values</translation>
    </message>
    <message>
        <source>读地址</source>
        <translation>Read address</translation>
    </message>
    <message>
        <source>改地址</source>
        <translation>Change address</translation>
    </message>
    <message>
        <source>搜索传感器</source>
        <translation>Search sensors</translation>
    </message>
    <message>
        <source>读序列号</source>
        <translation>Read serials</translation>
    </message>
    <message>
        <source>读入序列号</source>
        <translation>Read in serial</translation>
    </message>
    <message>
        <source>写序列号</source>
        <translation>Write serial</translation>
    </message>
    <message>
        <source>其他功能码</source>
        <translation>Other function</translation>
    </message>
    <message>
        <source>杂散字节</source>
        <translation>Stray bytes</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>接收</source>
        <translation>Received</translation>
    </message>
    <message>
        <source>校验正确</source>
        <translation>Checksum good</translation>
    </message>
    <message>
        <source>校验错误</source>
        <translation>Checksum bad</translation>
    </message>
    <message>
        <source>无校验</source>
        <translation>No checksum</translation>
    </message>
    <message>
        <source>不完整</source>
        <translation>Incomplete</translation>
    </message>
    <message>
        <source>应答</source>
        <translation>Answer</translation>
    </message>
    <message>
        <source> (%1/%2 字节)</source>
        <translation> (%1/%2 bytes)</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>Exception</translation>
    </message>
    <message>
        <source>%1 字节</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>应答%1</source>
        <translation>answers %1</translation>
    </message>
    <message>
        <source>应答%1 %2 ms</source>
        <translation>answers %1 %2 ms</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>时刻(us)</source>
        <translation>Monotonic (us)</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>字节数</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Checksum</translation>
    </message>
    <message>
        <source>间隔(ms)</source>
        <translation>Latency (ms)</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>含义</source>
        <translation>Meaning</translation>
    </message>
    <message>
        <source>字节</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>保留</source>
        <translation>Reserved</translation>
    </message>
    <message>
        <source>结尾字节</source>
        <translation>Trailing bytes</translation>
    </message>
    <message>
        <source>校验错误，应为 %1</source>
        <translation>Checksum bad, should be %1</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>%1 (通配地址)</source>
        <translation>%1 (wildcard address)</translation>
    </message>
    <message>
        <source>功能码</source>
        <translation>Function code</translation>
    </message>
    <message>
        <source>%1 异常</source>
        <translation>%1 exception</translation>
    </message>
    <message>
        <source>子功能号</source>
        <translation>Sub-function</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>起始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>新地址</source>
        <translation>New address</translation>
    </message>
    <message>
        <source>首通道</source>
        <translation>First channel</translation>
    </message>
    <message>
        <source>通道数</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>%1 (%2 字节的低字节)</source>
        <translation>%1 (low byte of %2 bytes)</translation>
    </message>
    <message>
        <source>%1 (实有 %2 字节)</source>
        <translation>%1 (%2 bytes present)</translation>
    </message>
    <message>
        <source>位置%1</source>
        <translation>Position %1</translation>
    </message>
    <message>
        <source>值%1</source>
        <translation>Value %1</translation>
    </message>
    <message>
        <source>模块地址</source>
        <translation>Module address</translation>
    </message>
    <message>
        <source>%1 个传感器</source>
        <translation>%1 sensors</translation>
    </message>
    <message>
        <source>通道%1</source>
        <translation>Channel %1</translation>
    </message>
    <message>
        <source>空</source>
        <translation>empty</translation>
    </message>
    <message>
        <source>未读到传感器</source>
        <translation>no sensor read</translation>
    </message>
    <message>
        <source>异常码</source>
        <translation>Exception code</translation>
    </message>
    <message>
        <source>其余字节</source>
        <translation>Other bytes</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no answer</translation>
    </message>
</context>
<context>
    <name>paint</name>
    <message>
        <source>无应答</source>
        <translation>No answer</translation>
    </message>
    <message>
        <source>未读</source>
        <translation>Not read</translation>
    </message>
    <message>
        <source>报警</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>报告文件名须以 .pdf、.png 或 .csv 结尾：%1</source>
        <translation>The report&apos;s file name must end in .pdf, .png or .csv: %1</translation>
    </message>
    <message>
        <source>故障或可疑值</source>
        <translation>Fault or suspect</translation>
    </message>
    <message>
        <source>严重报警</source>
        <translation>Critical alarm</translation>
    </message>
    <message>
        <source>℃</source>
        <translation>°C</translation>
    </message>
    <message>
        <source>第 %1 页，共 %2 页</source>
        <translation>page %1 of %2</translation>
    </message>
    <message>
        <source>%1（续）</source>
        <translation>%1 (continued)</translation>
    </message>
</context>
<context>
    <name>qxtool</name>
    <message>
        <source>无法创建设置文件夹 %1，设置将无法保存。</source>
        <translation>Cannot create the settings folder %1; settings will not be saved.</translation>
    </message>
    <message>
        <source>设置文件夹 %1 不可写入，设置将无法保存。</source>
        <translation>The settings folder %1 cannot be written; settings will not be saved.</translation>
    </message>
    <message>
        <source>模拟模块的状态文件有误，工具无法启动：
%1</source>
        <translation>The state file of the simulated module has mistakes; the tool cannot start:
%1</translation>
    </message>
</context>
<context>
    <name>report</name>
    <message>
        <source>无数值</source>
        <translation>no value</translation>
    </message>
    <message>
        <source>严重</source>
        <translation>critical</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>未读</source>
        <translation>not read</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No answer</translation>
    </message>
    <message>
        <source>通道%1 %2#</source>
        <translation>Channel %1 %2#</translation>
    </message>
    <message>
        <source>通道%1</source>
        <translation>Channel %1</translation>
    </message>
    <message>
        <source>温度分布报告</source>
        <translation>Cable view report</translation>
    </message>
    <message>
        <source>模块地址：%1</source>
        <translation>Module address: %1</translation>
    </message>
    <message>
        <source>时间：%1</source>
        <translation>Time: %1</translation>
    </message>
    <message>
        <source>无读数</source>
        <translation>no reading</translation>
    </message>
    <message>
        <source>通道 %1 × 位置 %2</source>
        <translation>%1 channels × %2 positions</translation>
    </message>
    <message>
        <source>记录中损坏的行（已跳过）：%1</source>
        <translation>Damaged lines in the log (skipped): %1</translation>
    </message>
    <message>
        <source>最低</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Avg</translation>
    </message>
    <message>
        <source>最高</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>故障</source>
        <translation>Faults</translation>
    </message>
    <message>
        <source>模块</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>每通道</source>
        <translation>Per channel</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>热点：高于本层平均 %1 °C 以上</source>
        <translation>Hot spots: more than %1 °C above the layer&apos;s average</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>数值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>层平均</source>
        <translation>Layer avg</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>级别</source>
        <translation>Severity</translation>
    </message>
    <message>
        <source>限值</source>
        <translation>Limit</translation>
    </message>
    <message>
        <source>起始</source>
        <translation>Since</translation>
    </message>
    <message>
        <source>层最高</source>
        <translation>Layer max</translation>
    </message>
    <message>
        <source>位置 %1</source>
        <comment>one position</comment>
        <translation>position %1</translation>
    </message>
    <message>
        <source>位置 %1</source>
        <comment>several positions</comment>
        <translation>positions %1</translation>
    </message>
    <message>
        <source>%1 无应答</source>
        <translation>%1 no answer</translation>
    </message>
    <message>
        <source>%1 可疑（上电值）</source>
        <translation>%1 suspect (power-on value)</translation>
    </message>
    <message>
        <source>%1 未接线</source>
        <translation>%1 not wired</translation>
    </message>
    <message>
        <source>%1 未识别</source>
        <translation>%1 no ID</translation>
    </message>
    <message>
        <source>%1 传感器故障</source>
        <translation>%1 sensor fault</translation>
    </message>
    <message>
        <source>模块地址 %1，%2</source>
        <translation>Module address %1, %2</translation>
    </message>
    <message>
        <source>%1，模块地址 %2，%3</source>
        <translation>%1, module address %2, %3</translation>
    </message>
    <message>
        <source>站点：%1</source>
        <translation>Station: %1</translation>
    </message>
    <message>
        <source>时间：%1（本地时间，%2；本报告的时间均为此时区）</source>
        <translation>Time: %1 (local time, %2; every time in this report is in this zone)</translation>
    </message>
    <message>
        <source>可疑</source>
        <translation>Suspect</translation>
    </message>
    <message>
        <source>当前报警</source>
        <translation>Active alarms</translation>
    </message>
    <message>
        <source>故障、无应答与可疑值（按通道）</source>
        <translation>Faults, no answer and suspect values, by channel</translation>
    </message>
    <message>
        <source>各位置数值</source>
        <translation>Values by position</translation>
    </message>
    <message>
        <source>未接线</source>
        <translation>not wired</translation>
    </message>
    <message>
        <source>未识别</source>
        <translation>no ID</translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
</context>
<context>
    <name>serial</name>
    <message>
        <source>地址 %1 在 %2 ms 内无应答</source>
        <translation>no answer from address %1 within %2 ms</translation>
    </message>
    <message>
        <source>应答不完整：收到 %1/%2 字节</source>
        <translation>answer incomplete: %1 of %2 bytes received</translation>
    </message>
</context>
<context>
    <name>ui::AlarmListWindow</name>
    <message>
        <source>报警列表</source>
        <translation>Alarm list</translation>
    </message>
    <message>
        <source>确认所选</source>
        <translation>Acknowledge selected</translation>
    </message>
    <message>
        <source>全部确认</source>
        <translation>Acknowledge all</translation>
    </message>
    <message>
        <source>报警限值...</source>
        <translation>Alarm limits...</translation>
    </message>
    <message>
        <source>历史保留 </source>
        <translation>History keeps </translation>
    </message>
    <message>
        <source> 条</source>
        <translation> events</translation>
    </message>
    <message>
        <source>历史保留条数</source>
        <translation>Events the history keeps</translation>
    </message>
    <message>
        <source>当前报警</source>
        <translation>Active alarms</translation>
    </message>
    <message>
        <source>报警历史</source>
        <translation>Alarm history</translation>
    </message>
</context>
<context>
    <name>ui::CableMapView</name>
    <message>
        <source>温度分布图</source>
        <translation>Cable map</translation>
    </message>
</context>
<context>
    <name>ui::CableViewPage</name>
    <message>
        <source>热点 &gt; 层平均 + </source>
        <translation>Hot spot &gt; layer avg + </translation>
    </message>
    <message>
        <source>热点：高于本层平均的度数</source>
        <translation>Hot spot: degrees above the layer&apos;s average</translation>
    </message>
    <message>
        <source>自动色标</source>
        <translation>Automatic scale</translation>
    </message>
    <message>
        <source>色标取自报警限值，没有限值时取自数据</source>
        <translation>The colour scale from the alarm limits, or from the data without limits</translation>
    </message>
    <message>
        <source>色标下限</source>
        <translation>Scale low end</translation>
    </message>
    <message>
        <source>色标上限</source>
        <translation>Scale high end</translation>
    </message>
    <message>
        <source>导出报告</source>
        <translation>Export report</translation>
    </message>
    <message>
        <source>把温度分布、统计和每个数值导出为 PDF、PNG 或 CSV</source>
        <translation>Export the map, the statistics and every value as PDF, PNG or CSV</translation>
    </message>
    <message>
        <source>最低</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Avg</translation>
    </message>
    <message>
        <source>最高</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>故障</source>
        <translation>Faults</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No answer</translation>
    </message>
    <message>
        <source>每通道统计</source>
        <translation>Statistics per channel</translation>
    </message>
    <message>
        <source>层平均</source>
        <translation>Layer avg</translation>
    </message>
    <message>
        <source>层最高</source>
        <translation>Layer max</translation>
    </message>
    <message>
        <source>每层统计</source>
        <translation>Statistics per layer</translation>
    </message>
    <message>
        <source>热点</source>
        <translation>Hot spots</translation>
    </message>
    <message>
        <source>模块</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>%1  %2（层平均 %3）</source>
        <translation>%1  %2 (layer avg %3)</translation>
    </message>
    <message>
        <source>可疑</source>
        <translation>Suspect</translation>
    </message>
    <message>
        <source>站点（报告页眉）</source>
        <translation>Station (report header)</translation>
    </message>
    <message>
        <source>报告页眉中的站点</source>
        <translation>Station in the report&apos;s page header</translation>
    </message>
</context>
<context>
    <name>ui::DefaultAccountDialog</name>
    <message>
        <source>设置登录账户</source>
        <translation>Set Up the Login Account</translation>
    </message>
    <message>
        <source>首次使用，请设置登录本软件的用户名和密码。</source>
        <translation>First start: please choose the user name and password for logging in to this tool.</translation>
    </message>
    <message>
        <source>用户名(&amp;U):</source>
        <translation>&amp;User name:</translation>
    </message>
    <message>
        <source>密  码(&amp;P):</source>
        <translation>&amp;Password:</translation>
    </message>
    <message>
        <source>确认密码(&amp;C):</source>
        <translation>&amp;Confirm password:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>系统出错提示</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>ui::LimitsWindow</name>
    <message>
        <source>报警限值</source>
        <translation>Alarm limits</translation>
    </message>
    <message>
        <source>[defaults] 适用于所有传感器；[address.A]、[address.A.channel.C]、[address.A.channel.C.position.P] 逐项覆盖。键：high、low（警告限值），high_critical、low_critical（严重限值），rise 与 rise_window（如 2 与 7d：7 天内上升 2 °C），hysteresis（回差 °C），delay_s（持续秒数）。</source>
        <translation>[defaults] applies to every sensor; [address.A], [address.A.channel.C] and [address.A.channel.C.position.P] override it key by key. Keys: high, low (warning levels), high_critical, low_critical (critical levels), rise with rise_window (2 and 7d: a rise of 2 °C within 7 days), hysteresis (°C), delay_s (seconds a condition must hold).</translation>
    </message>
    <message>
        <source>检查并保存</source>
        <translation>Check and save</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>ui::LoginWindow</name>
    <message>
        <source>登录</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>QX8300多通道温度采集仪工具软件</source>
        <translation>QX8300 Temperature Logger Tool</translation>
    </message>
    <message>
        <source>用户名(&amp;U):</source>
        <translation>&amp;User:</translation>
    </message>
    <message>
        <source>密  码(&amp;P):</source>
        <translation>&amp;Password:</translation>
    </message>
    <message>
        <source>记住用户名和密码</source>
        <translation>Remember login</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>无法创建文件 %1!</source>
        <translation>Cannot create the file %1!</translation>
    </message>
    <message>
        <source>无法读取文件 %1!</source>
        <translation>Cannot read the file %1!</translation>
    </message>
    <message>
        <source>%1 中的账户超过 %2 个，只使用前 %2 个。</source>
        <translation>%1 holds more than %2 accounts; only the first %2 are used.</translation>
    </message>
    <message>
        <source>%1 中账户 %2 的密码散列已损坏或强度参数超出本软件所写的范围，该账户不能登录。</source>
        <translation>In %1 the password hash of account %2 is damaged or asks for more than this program ever writes; that account cannot log in.</translation>
    </message>
    <message>
        <source>用户名不能为空!</source>
        <translation>The user name must not be empty!</translation>
    </message>
    <message>
        <source>用户名或密码错误!</source>
        <translation>Wrong user name or password!</translation>
    </message>
</context>
<context>
    <name>ui::MainWindow</name>
    <message>
        <source>数据查询</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>传感器操作</source>
        <translation>Sensors</translation>
    </message>
    <message>
        <source>仪器设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>关于软件</source>
        <translation>About</translation>
    </message>
    <message>
        <source>命令执行状态</source>
        <translation>Command Status</translation>
    </message>
    <message>
        <source>发送命令:</source>
        <translation>Sent:</translation>
    </message>
    <message>
        <source>发送命令</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>总线监视</source>
        <translation>Bus monitor</translation>
    </message>
    <message>
        <source>打开总线监视：线路上发送和接收的每一帧及其含义</source>
        <translation>Open the bus monitor: every frame sent and received on the line, and what it means</translation>
    </message>
    <message>
        <source>MODBUS设置</source>
        <translation>MODBUS Settings</translation>
    </message>
    <message>
        <source>设备地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>超始地址</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>功 能 码</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>通道号</source>
        <translation>Chan.</translation>
    </message>
    <message>
        <source>数据长度</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>运行状态指示</source>
        <translation>Run Status</translation>
    </message>
    <message>
        <source>单通道操作</source>
        <translation>Single Channel</translation>
    </message>
    <message>
        <source>定时时长(ms)</source>
        <translation>Interval (ms)</translation>
    </message>
    <message>
        <source>单次</source>
        <translation>Once</translation>
    </message>
    <message>
        <source>循环</source>
        <translation>Cycle</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>4通道操作</source>
        <translation>All Channels</translation>
    </message>
    <message>
        <source>循 坏</source>
        <translation>Cycle</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>把每次读到的数值追加到一个 CSV 文件</source>
        <translation>Append every value read to a CSV file</translation>
    </message>
    <message>
        <source>每天新文件</source>
        <translation>Daily file</translation>
    </message>
    <message>
        <source>趋势图</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>打开趋势图；打开时单击数值框可添加或移除该传感器</source>
        <translation>Open the trend chart; while it is open, click a value box to add or remove that sensor</translation>
    </message>
    <message>
        <source>状态观察窗</source>
        <translation>Observation Window</translation>
    </message>
    <message>
        <source> - 编号</source>
        <translation> - Numbers</translation>
    </message>
    <message>
        <source>清空观察窗</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>传感器序列号自动搜索</source>
        <translation>Automatic Serial-Number Search</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Addr.</translation>
    </message>
    <message>
        <source>通道数</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>自动搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>对选定1个或多个通道进行序列号自动搜索并写入到模块序列号存储器</source>
        <translation>Search the chosen channels for sensor serial numbers and store them in the module&apos;s serial-number memory</translation>
    </message>
    <message>
        <source>写传感器序列号</source>
        <translation>Write Sensor Serial Number</translation>
    </message>
    <message>
        <source>位置编号</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>手动读入</source>
        <translation>Read In</translation>
    </message>
    <message>
        <source>操作前请确保传感器已接入到需要操作的设备指定通道</source>
        <translation>Before starting, make sure the sensor is connected to the chosen channel of the device</translation>
    </message>
    <message>
        <source>读传感器序列号</source>
        <translation>Read Sensor Serial Numbers</translation>
    </message>
    <message>
        <source>读取总数</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>读序列号</source>
        <translation>Read Serials</translation>
    </message>
    <message>
        <source>保存序列号</source>
        <translation>Save Serials</translation>
    </message>
    <message>
        <source>批量导入序列号到设备</source>
        <translation>Batch Import of Serial Numbers into the Device</translation>
    </message>
    <message>
        <source>序列号校对窗口</source>
        <translation>Serial Number Check</translation>
    </message>
    <message>
        <source>64位一线传感器序列号</source>
        <translation>64-bit 1-Wire serial no.</translation>
    </message>
    <message>
        <source>(十六进制)</source>
        <translation>(hex)</translation>
    </message>
    <message>
        <source>字节 %1</source>
        <translation>Byte %1</translation>
    </message>
    <message>
        <source>传感器序号</source>
        <translation>Sensor no.</translation>
    </message>
    <message>
        <source>定时时长</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>从文件导入</source>
        <translation>Import File</translation>
    </message>
    <message>
        <source>第一个</source>
        <translation>First</translation>
    </message>
    <message>
        <source>下一个</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>自动导入</source>
        <translation>Auto Import</translation>
    </message>
    <message>
        <source>停止导入</source>
        <translation>Stop Import</translation>
    </message>
    <message>
        <source>串口设置</source>
        <translation>Serial Port Settings</translation>
    </message>
    <message>
        <source>串口号</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>打开端口</source>
        <translation>Open Port</translation>
    </message>
    <message>
        <source>关闭端口</source>
        <translation>Close Port</translation>
    </message>
    <message>
        <source>保存设置</source>
        <translation>Save Settings</translation>
    </message>
    <message>
        <source>设备ID修改操作(子功能号0x0B )</source>
        <translation>Change Device Address (sub-function 0x0B)</translation>
    </message>
    <message>
        <source>当前地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>当前地址</source>
        <translation>Current address</translation>
    </message>
    <message>
        <source>读取地址</source>
        <translation>Read Address</translation>
    </message>
    <message>
        <source>设备地址的值范围为1-249,250为通配地址</source>
        <translation>Addresses 1 to 249; 250 is the wildcard address</translation>
    </message>
    <message>
        <source>地址不允许为00,若为00，下位机不响应</source>
        <translation>Address 00 is not allowed: a module at 00 does not answer</translation>
    </message>
    <message>
        <source>以下仅限于无拔码开关的设备进行地址修改操作</source>
        <translation>Below: only for devices without DIP switches</translation>
    </message>
    <message>
        <source>将地址</source>
        <translation>From</translation>
    </message>
    <message>
        <source>改为</source>
        <translation>to</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>模块设置</source>
        <translation>Module Settings</translation>
    </message>
    <message>
        <source>默认操作设备地址</source>
        <translation>Default address</translation>
    </message>
    <message>
        <source>模块总数</source>
        <translation>Modules</translation>
    </message>
    <message>
        <source>检测系统中存储的模块总数，本设置表示检测循环中，被检测到的模块总数</source>
        <translation>Modules in the measuring system: how many modules the measuring cycle reads</translation>
    </message>
    <message>
        <source>每个模块包含通道数，QX8300L共10通道，使用几通道，此处可输入几</source>
        <translation>Channels per module: the QX8300L has 10 channels; enter how many are in use</translation>
    </message>
    <message>
        <source>每个通道支持传感器数</source>
        <translation>Sensors per channel</translation>
    </message>
    <message>
        <source>&lt;p&gt;本软件配合多通道温度采集模块使用，通过标准 MODBUS-RTU 协议通讯，因此同样适用于使用该协议的其他模块和仪表。&lt;/p&gt;&lt;p&gt;技术支持：请联系设备供应商。&lt;/p&gt;</source>
        <translation>&lt;p&gt;This tool works with the multi-channel temperature acquisition module over the standard MODBUS-RTU protocol, so it also suits other modules and instruments that use this protocol.&lt;/p&gt;&lt;p&gt;Technical support: please contact your equipment supplier.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>设置文件夹：%1</source>
        <translation>Settings folder: %1</translation>
    </message>
    <message>
        <source>比较序列号...</source>
        <translation>Compare...</translation>
    </message>
    <message>
        <source>按位置比较预期（导入的文件）、模块存储的和测到的传感器</source>
        <translation>Compare, position by position, the expected sensors (the imported file), those stored in the module and those found</translation>
    </message>
    <message>
        <source>温度分布</source>
        <translation>Cable view</translation>
    </message>
    <message>
        <source>循环次数</source>
        <translation>Cycles</translation>
    </message>
    <message>
        <source>单通道循环读取的次数（超过 65535 后从 0 重新计数）</source>
        <translation>Reads of the single-channel cycle (from 0 again after 65535)</translation>
    </message>
    <message>
        <source>当前报警的个数和其中未确认的个数；单击打开报警列表</source>
        <translation>Active alarms and how many of them are unacknowledged; click to open the alarm list</translation>
    </message>
    <message>
        <source>读取模块设置中的全部通道，不只 4 个</source>
        <translation>Reads every channel of the module settings, not only four</translation>
    </message>
</context>
<context>
    <name>ui::SensorCompareWindow</name>
    <message>
        <source>序列号比较</source>
        <translation>Serial-Number Comparison</translation>
    </message>
    <message>
        <source>重新比较</source>
        <translation>Compare Again</translation>
    </message>
    <message>
        <source>导出 CSV...</source>
        <translation>Export CSV...</translation>
    </message>
    <message>
        <source>更换所选传感器...</source>
        <translation>Replace Selected Sensor...</translation>
    </message>
    <message>
        <source>所选位置缺失或读数为“未识别”时：只接入新传感器，读入并写到该位置</source>
        <translation>For a position that is missing or reads &quot;no ID&quot;: attach the new sensor alone; it is read in and written at that position</translation>
    </message>
    <message>
        <source>通道%1</source>
        <translation>Channel %1</translation>
    </message>
    <message>
        <source>比较通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>只显示差异</source>
        <translation>Only differences</translation>
    </message>
    <message>
        <source>只列出状态不是“正常”的位置</source>
        <translation>List only the positions whose state is not ok</translation>
    </message>
</context>
<context>
    <name>ui::TrafficMonitorWindow</name>
    <message>
        <source>总线监视</source>
        <translation>Bus monitor</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>十六进制字节，如 28 5C</source>
        <translation>Hex bytes, such as 28 5C</translation>
    </message>
    <message>
        <source>查找字节</source>
        <translation>Find bytes</translation>
    </message>
    <message>
        <source>查找下一个</source>
        <translation>Find next</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>保存...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>最多 </source>
        <translation>At most </translation>
    </message>
    <message>
        <source> 帧</source>
        <translation> frames</translation>
    </message>
    <message>
        <source>最多保留帧数</source>
        <translation>Frames kept at most</translation>
    </message>
    <message>
        <source>总线帧</source>
        <translation>Bus frames</translation>
    </message>
    <message>
        <source>帧的字节</source>
        <translation>Frame bytes</translation>
    </message>
    <message>
        <source>帧的字段</source>
        <translation>Frame fields</translation>
    </message>
    <message>
        <source>偏移</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>字节</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>字段</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>含义</source>
        <translation>Meaning</translation>
    </message>
</context>
<context>
    <name>ui::TrendChartWindow</name>
    <message>
        <source>趋势图</source>
        <translation>Trend Chart</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>数值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>复位视图</source>
        <translation>Reset View</translation>
    </message>
    <message>
        <source>导出图片</source>
        <translation>Export Picture</translation>
    </message>
    <message>
        <source>导出数据</source>
        <translation>Export Data</translation>
    </message>
    <message>
        <source>保留 </source>
        <translation>Keep </translation>
    </message>
    <message>
        <source> 小时</source>
        <translation> hours</translation>
    </message>
    <message>
        <source>保留小时数</source>
        <translation>Hours kept</translation>
    </message>
    <message>
        <source>未接线</source>
        <translation>not wired</translation>
    </message>
    <message>
        <source>未识别</source>
        <translation>no ID</translation>
    </message>
    <message>
        <source>可疑</source>
        <translation>suspect</translation>
    </message>
    <message>
        <source>未接线、未识别和可疑的读数</source>
        <translation>Readings not wired, with no ID and suspect</translation>
    </message>
    <message>
        <source>尚无读数</source>
        <translation>no reading yet</translation>
    </message>
</context>
<context>
    <name>ui::TrendStyleKey</name>
    <message>
        <source>最低</source>
        <translation>min</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>mean</translation>
    </message>
    <message>
        <source>最高</source>
        <translation>max</translation>
    </message>
    <message>
        <source>虚线</source>
        <translation>dashed</translation>
    </message>
    <message>
        <source>实线</source>
        <translation>solid</translation>
    </message>
    <message>
        <source>点线</source>
        <translation>dotted</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
</context>
</TS>
