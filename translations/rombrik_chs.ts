<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ReadROMThread</name>
    <message>
        <source>ROM size error : </source>
        <translation>ROM 容量错误：</translation>
    </message>
    <message>
        <source>Can not found WSC Driver.</source>
        <translation>未找到 WSC 读写器。</translation>
    </message>
    <message>
        <source>Initialize device error.</source>
        <translation>设备初始化错误。</translation>
    </message>
    <message>
        <source>Not enough memory.</source>
        <translation>内存不足。</translation>
    </message>
    <message>
        <source>Start dumping,please wait</source>
        <translation>开始导出，请稍候</translation>
    </message>
    <message>
        <source>Can not create file : </source>
        <translation>无法创建文件：</translation>
    </message>
    <message>
        <source>Can not select ROM bank : </source>
        <translation>无法选择 ROM 存储体：</translation>
    </message>
    <message>
        <source>Read error at ROM bank : </source>
        <translation>读取 ROM 存储体出错：</translation>
    </message>
    <message>
        <source>Write error to file : </source>
        <translation>写入文件出错：</translation>
    </message>
    <message>
        <source>Dump finished, time : </source>
        <translation>导出完成，用时：</translation>
    </message>
    <message>
        <source>S</source>
        <translation>秒</translation>
    </message>
</context>
<context>
    <name>SettingWSC</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>ROM SIZE:</source>
        <translation>ROM 容量：</translation>
    </message>
    <message>
        <source>RAM TYPE:</source>
        <translation>RAM 类型：</translation>
    </message>
    <message>
        <source>RAM SIZE:</source>
        <translation>RAM 容量：</translation>
    </message>
    <message>
        <source>BURN TYPE:</source>
        <translation>烧录方式：</translation>
    </message>
    <message>
        <source>Verify the data after writing</source>
        <translation>写入后校验数据</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>无</translation>
    </message>
</context>
<context>
    <name>TabAbout</name>
    <message>
        <source>Zarvo Cartridge Driver/Dumper</source>
        <translation>Zarvo 卡带驱动/导出器</translation>
    </message>
    <message>
        <source>Wonderswan Cartridge Dumper</source>
        <translation>Wonderswan 卡带导出器</translation>
    </message>
    <message>
        <source>Documentation: &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;</source>
        <translation>文档：&lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;</translation>
    </message>
    <message>
        <source>This program and device, called set, enables to:
- make game backups from owned cartridges and play them on PC,
- transfer game saves between cartridge and PC,
- test written by yourself games directly on console 
  (rewritable cartridge required).
</source>
        <translation>本程序与设备（合称套件）可用于：
- 备份自己拥有的卡带中的游戏，并在电脑上游玩；
- 在卡带与电脑之间传输游戏存档；
- 直接在主机上测试自己编写的游戏 
  (需要可重写的卡带)。
</translation>
    </message>
</context>
<context>
    <name>TabDialog</name>
    <message>
        <source>Zarvo Driver 1.0 build - </source>
        <translation>Zarvo Driver 1.0 构建 - </translation>
    </message>
    <message>
        <source>WSC</source>
        <translation>WSC</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
</context>
<context>
    <name>TabWSC</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Dump</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Read RAM</source>
        <translation>读取 RAM</translation>
    </message>
    <message>
        <source>FLASH</source>
        <translation>烧录</translation>
    </message>
    <message>
        <source>Write RAM</source>
        <translation>写入 RAM</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Show cartridge information!</source>
        <translation>显示卡带信息！</translation>
    </message>
    <message>
        <source>Dump ROM from cartridge!</source>
        <translation>从卡带导出 ROM！</translation>
    </message>
    <message>
        <source>Read SRAM from cartridge!</source>
        <translation>从卡带读取 SRAM！</translation>
    </message>
    <message>
        <source>Flash ROM to a writeable cartridge!</source>
        <translation>将 ROM 烧录到可写卡带！</translation>
    </message>
    <message>
        <source>Write SRAM to cartridge!</source>
        <translation>将 SRAM 写入卡带！</translation>
    </message>
    <message>
        <source>Update Firmwaree!</source>
        <translation>更新固件！</translation>
    </message>
    <message>
        <source>Can not found WSC Driver.</source>
        <translation>未找到 WSC 读写器。</translation>
    </message>
    <message>
        <source>Initialize device error.</source>
        <translation>设备初始化错误。</translation>
    </message>
    <message>
        <source>Can not read cartridge footer.</source>
        <translation>无法读取卡带尾部信息。</translation>
    </message>
    <message>
        <source>Can not detect cartridge infomation.</source>
        <translation>无法检测卡带信息：</translation>
    </message>
    <message>
        <source><byte value="xd"/>
--Flash cart information--</source>
        <translation><byte value="xd"/>
--闪存卡信息--</translation>
    </message>
    <message>
        <source>Unknow FLASH SIZE: </source>
        <translation>未知 FLASH 容量：</translation>
    </message>
    <message>
        <source>.</source>
        <translation>.</translation>
    </message>
    <message>
        <source>FLASH SIZE: </source>
        <translation>FLASH 容量：</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>FLASH TYPE: LOW SPEED</source>
        <translation>FLASH 类型：低速</translation>
    </message>
    <message>
        <source>FLASH TYPE: HIGH SPEED</source>
        <translation>FLASH 类型：高速</translation>
    </message>
    <message>
        <source>FLASH TYPE: FAST SPEED</source>
        <translation>FLASH 类型：快速</translation>
    </message>
    <message>
        <source><byte value="xd"/>
--Game information--</source>
        <translation><byte value="xd"/>
--游戏信息--</translation>
    </message>
    <message>
        <source>ROM SIZE: </source>
        <translation>ROM 容量：</translation>
    </message>
    <message>
        <source>RAM SIZE: </source>
        <translation>RAM 容量：</translation>
    </message>
    <message>
        <source>B</source>
        <translation>字节</translation>
    </message>
    <message>
        <source>RAM TYPE: </source>
        <translation>RAM 类型：</translation>
    </message>
    <message>
        <source>Read ROM to...</source>
        <translation>将 ROM 导出到...</translation>
    </message>
    <message>
        <source>WS/WSC Rom (*.ws *.wsc)</source>
        <translation>WS/WSC ROM 文件 (*.ws *.wsc)</translation>
    </message>
    <message>
        <source>Reading data from ROM to file:</source>
        <translation>正在将 ROM 数据读取到文件：</translation>
    </message>
    <message>
        <source>Read SRAM to...</source>
        <translation>将 SRAM 读取到...</translation>
    </message>
    <message>
        <source>WS/WSC Save (*.sav)</source>
        <translation>WS/WSC 存档 (*.sav)</translation>
    </message>
    <message>
        <source>Reading save to file:</source>
        <translation>正在将存档读取到文件：</translation>
    </message>
    <message>
        <source>Get ROM File.</source>
        <translation>选择 ROM 文件</translation>
    </message>
    <message>
        <source>WS/WSC ROM Files (*.ws *.wsc)</source>
        <translation>WS/WSC ROM 文件 (*.ws *.wsc)</translation>
    </message>
    <message>
        <source>Writing rom to cartridge from file:</source>
        <translation>正在从文件将 ROM 写入卡带：</translation>
    </message>
    <message>
        <source>Get Save File.</source>
        <translation>选择存档文件</translation>
    </message>
    <message>
        <source>WS/WSC Save Files (*.sav)</source>
        <translation>WS/WSC 存档文件 (*.sav)</translation>
    </message>
    <message>
        <source>Writing save to cartridge from file:</source>
        <translation>正在从文件将存档写入卡带：</translation>
    </message>
    <message>
        <source>File too large (2 GB or more) : </source>
        <translation>文件过大（2 GB 或以上）：</translation>
    </message>
    <message>
        <source>&gt;Operation failure.</source>
        <translation>&gt;操作失败。</translation>
    </message>
    <message>
        <source>&gt;Success!</source>
        <translation>&gt;成功！</translation>
    </message>
    <message>
        <source>The firmware update must finish before the program can close.</source>
        <translation>固件更新完成前无法关闭程序。</translation>
    </message>
    <message>
        <source>Stopping the running operation. The program closes when it has stopped.</source>
        <translation>正在停止当前操作，停止后程序将关闭。</translation>
    </message>
    <message>
        <source>Zarvo Driver Series for WS/WSC 1.0 started.</source>
        <translation>Zarvo Driver Series for WS/WSC 1.0 已启动。</translation>
    </message>
</context>
<context>
    <name>WriteFlashThread</name>
    <message>
        <source>Error file size.</source>
        <translation>文件大小错误。</translation>
    </message>
    <message>
        <source>File size is not a multiple of 64 KB : </source>
        <translation>文件大小不是 64 KB 的整数倍：</translation>
    </message>
    <message>
        <source>File too large (over 16 MB) : </source>
        <translation>文件过大（超过 16 MB）：</translation>
    </message>
    <message>
        <source>Can not open file : </source>
        <translation>无法打开文件：</translation>
    </message>
    <message>
        <source>File shorter than expected : </source>
        <translation>文件比预期短：</translation>
    </message>
    <message>
        <source>Can not found WSC Driver.</source>
        <translation>未找到 WSC 读写器。</translation>
    </message>
    <message>
        <source>Initialize device error.</source>
        <translation>设备初始化错误。</translation>
    </message>
    <message>
        <source>Can not flash rewriteable wsc cartridge.</source>
        <translation>无法烧录可擦写 WSC 卡带。</translation>
    </message>
    <message>
        <source>File too large for the flash chip : </source>
        <translation>文件超出闪存芯片容量：</translation>
    </message>
    <message>
        <source>, chip size : </source>
        <translation>，芯片容量：</translation>
    </message>
    <message>
        <source>Not enough memory.</source>
        <translation>内存不足。</translation>
    </message>
    <message>
        <source>Can not read device ID.</source>
        <translation>无法读取设备 ID。</translation>
    </message>
    <message>
        <source>Eraseing rewriteable cartridge, please wait.</source>
        <translation>正在擦除可擦写卡带，请稍候。</translation>
    </message>
    <message>
        <source>Can not send erase command.</source>
        <translation>无法发送擦除命令。</translation>
    </message>
    <message>
        <source>Time out. connection is not good.</source>
        <translation>超时。连接不良。</translation>
    </message>
    <message>
        <source>Eraseing finished, time : </source>
        <translation>擦除完成，用时：</translation>
    </message>
    <message>
        <source>Start flashing,please wait</source>
        <translation>开始烧录，请稍候</translation>
    </message>
    <message>
        <source>Flash write error at ROM bank : </source>
        <translation>写入 ROM 存储体出错：</translation>
    </message>
    <message>
        <source>Time out! Please try stable burn/flash mode!</source>
        <translation>超时！请尝试稳定烧录模式！</translation>
    </message>
    <message>
        <source>Flashing finished, time : </source>
        <translation>烧录完成，用时：</translation>
    </message>
    <message>
        <source>Start checking,please wait</source>
        <translation>开始校验，请稍候</translation>
    </message>
    <message>
        <source>Read error at ROM bank : </source>
        <translation>读取 ROM 存储体出错：</translation>
    </message>
    <message>
        <source>Check error, bolock  :</source>
        <translation>校验错误，块：</translation>
    </message>
    <message>
        <source>Can not select ROM bank : </source>
        <translation>无法选择 ROM 存储体：</translation>
    </message>
    <message>
        <source>File read error at offset : </source>
        <translation>读取文件出错，偏移：</translation>
    </message>
    <message>
        <source>S</source>
        <translation>秒</translation>
    </message>
</context>
<context>
    <name>ReadRamThread</name>
    <message>
        <source>Error save size.</source>
        <translation>存档容量错误。</translation>
    </message>
    <message>
        <source>Save size not supported : </source>
        <translation>不支持的存档容量：</translation>
    </message>
    <message>
        <source>Can not found WSC Driver.</source>
        <translation>未找到 WSC 读写器。</translation>
    </message>
    <message>
        <source>Initialize device error.</source>
        <translation>设备初始化错误。</translation>
    </message>
    <message>
        <source>Not enough memory.</source>
        <translation>内存不足。</translation>
    </message>
    <message>
        <source>Start reading,please wait</source>
        <translation>开始读取，请稍候</translation>
    </message>
    <message>
        <source>Can not create file : </source>
        <translation>无法创建文件：</translation>
    </message>
    <message>
        <source>Can not select SRAM bank : </source>
        <translation>无法选择 SRAM 存储体：</translation>
    </message>
    <message>
        <source>Read error at SRAM bank : </source>
        <translation>读取 SRAM 存储体出错：</translation>
    </message>
    <message>
        <source>Write error to file : </source>
        <translation>写入文件出错：</translation>
    </message>
    <message>
        <source>Read finished, time : </source>
        <translation>读取完成，用时：</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>毫秒</translation>
    </message>
    <message>
        <source>Can not open device.</source>
        <translation>无法打开设备。</translation>
    </message>
    <message>
        <source>Device in bootloader mode.</source>
        <translation>设备处于引导程序模式。</translation>
    </message>
    <message>
        <source>Start reading,please wait...</source>
        <translation>开始读取，请稍候...</translation>
    </message>
    <message>
        <source>EEPROM read error.</source>
        <translation>EEPROM 读取错误。</translation>
    </message>
    <message>
        <source>Read finished.</source>
        <translation>读取完成。</translation>
    </message>
</context>
<context>
    <name>WriteRamThread</name>
    <message>
        <source>Error file size.</source>
        <translation>文件大小错误。</translation>
    </message>
    <message>
        <source>File size not supported : </source>
        <translation>不支持的文件大小：</translation>
    </message>
    <message>
        <source>Can not found WSC Driver.</source>
        <translation>未找到 WSC 读写器。</translation>
    </message>
    <message>
        <source>Initialize device error.</source>
        <translation>设备初始化错误。</translation>
    </message>
    <message>
        <source>Not enough memory.</source>
        <translation>内存不足。</translation>
    </message>
    <message>
        <source>Start writing,please wait</source>
        <translation>开始写入，请稍候</translation>
    </message>
    <message>
        <source>Can not read file : </source>
        <translation>无法读取文件：</translation>
    </message>
    <message>
        <source>Can not select SRAM bank : </source>
        <translation>无法选择 SRAM 存储体：</translation>
    </message>
    <message>
        <source>Write error at SRAM bank : </source>
        <translation>写入 SRAM 存储体出错：</translation>
    </message>
    <message>
        <source>Writing finished, time : </source>
        <translation>写入完成，用时：</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>毫秒</translation>
    </message>
    <message>
        <source>Start checking,please wait</source>
        <translation>开始校验，请稍候</translation>
    </message>
    <message>
        <source>Read error at SRAM bank : </source>
        <translation>读取 SRAM 存储体出错：</translation>
    </message>
    <message>
        <source>Check error, bolock  :</source>
        <translation>校验错误，存储块：</translation>
    </message>
    <message>
        <source>Can not open device.</source>
        <translation>无法打开设备。</translation>
    </message>
    <message>
        <source>Device in bootloader mode.</source>
        <translation>设备处于引导程序模式。</translation>
    </message>
    <message>
        <source>Start writing,please wait...</source>
        <translation>开始写入，请稍候...</translation>
    </message>
    <message>
        <source>EEPROM write error at offset : </source>
        <translation>EEPROM 写入出错，偏移：</translation>
    </message>
    <message>
        <source>Write finished.</source>
        <translation>写入完成。</translation>
    </message>
</context>
<context>
    <name>UpFWThread</name>
    <message>
        <source>This build carries no reader firmware, so it cannot update the reader.</source>
        <translation>此版本未包含读写器固件，无法更新读写器。</translation>
    </message>
    <message>
        <source>Start Update firmware.</source>
        <translation>开始固件更新。</translation>
    </message>
    <message>
        <source>Can not found dump device.</source>
        <translation>未找到读写器设备。</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>设备：</translation>
    </message>
    <message>
        <source>Not support your device: </source>
        <translation>不支持此设备：</translation>
    </message>
    <message>
        <source>Do not need update firmware: </source>
        <translation>无需更新固件：</translation>
    </message>
    <message>
        <source>Reboot to bootloader mode, please wait...</source>
        <translation>正在重启进入引导模式，请稍候...</translation>
    </message>
    <message>
        <source>Please try again.</source>
        <translation>请重试。</translation>
    </message>
    <message>
        <source>Bootloader not support.</source>
        <translation>不支持此引导程序。</translation>
    </message>
    <message>
        <source>Start update firmware.</source>
        <translation>开始写入固件。</translation>
    </message>
    <message>
        <source>Update init error.</source>
        <translation>更新初始化错误。</translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation>正在更新...</translation>
    </message>
    <message>
        <source>Update success for bank: </source>
        <translation>更新成功，页：</translation>
    </message>
    <message>
        <source>Error Write Firmware: </source>
        <translation>写入固件出错，页：</translation>
    </message>
    <message>
        <source>Upgrade firmware failed!</source>
        <translation>固件升级失败！</translation>
    </message>
    <message>
        <source>Update firmware successful.</source>
        <translation>固件更新成功。</translation>
    </message>
</context>
</TS>
