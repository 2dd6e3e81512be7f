<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>ReadROMThread</name>
    <message>
        <source>ROM size error : </source>
        <translation>ROM サイズエラー: </translation>
    </message>
    <message>
        <source>Can not found WSC Driver.</source>
        <translation>WSC リーダーが見つかりません。</translation>
    </message>
    <message>
        <source>Initialize device error.</source>
        <translation>デバイスの初期化に失敗しました。</translation>
    </message>
    <message>
        <source>Not enough memory.</source>
        <translation>メモリが不足しています。</translation>
    </message>
    <message>
        <source>Start dumping,please wait</source>
        <translation>ダンプを開始しました。しばらくお待ちください</translation>
    </message>
    <message>
        <source>Can not create file : </source>
        <translation>ファイルを作成できません: </translation>
    </message>
    <message>
        <source>Can not select ROM bank : </source>
        <translation>ROM バンクを選択できません: </translation>
    </message>
    <message>
        <source>Read error at ROM bank : </source>
        <translation>ROM バンクの読み込みエラー: </translation>
    </message>
    <message>
        <source>Write error to file : </source>
        <translation>ファイルへの書き込みエラー: </translation>
    </message>
    <message>
        <source>Dump finished, time : </source>
        <translation>ダンプ完了、所要時間: </translation>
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
        <translation>設定</translation>
    </message>
    <message>
        <source>ROM SIZE:</source>
        <translation>ROM サイズ:</translation>
    </message>
    <message>
        <source>RAM TYPE:</source>
        <translation>RAM タイプ:</translation>
    </message>
    <message>
        <source>RAM SIZE:</source>
        <translation>RAM サイズ:</translation>
    </message>
    <message>
        <source>BURN TYPE:</source>
        <translation>書き込み方式:</translation>
    </message>
    <message>
        <source>Verify the data after writing</source>
        <translation>書き込み後にデータを検証する</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>なし</translation>
    </message>
</context>
<context>
    <name>TabAbout</name>
    <message>
        <source>Zarvo Cartridge Driver/Dumper</source>
        <translation>Zarvo カートリッジドライバー/ダンパー</translation>
    </message>
    <message>
        <source>Wonderswan Cartridge Dumper</source>
        <translation>Wonderswan カートリッジダンパー</translation>
    </message>
    <message>
        <source>Documentation: &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;</source>
        <translation>ドキュメント: &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;</translation>
    </message>
    <message>
        <source>This program and device, called set, enables to:
- make game backups from owned cartridges and play them on PC,
- transfer game saves between cartridge and PC,
- test written by yourself games directly on console 
  (rewritable cartridge required).
</source>
        <translation>このプログラムとデバイス（合わせてセット）でできること:
- 所有するカートリッジのゲームをバックアップして PC で遊ぶ
- カートリッジと PC の間でゲームのセーブデータを転送する
- 自作のゲームを本体で直接テストする 
  (書き換え可能なカートリッジが必要)
</translation>
    </message>
</context>
<context>
    <name>TabDialog</name>
    <message>
        <source>Zarvo Driver 1.0 build - </source>
        <translation>Zarvo Driver 1.0 ビルド - </translation>
    </message>
    <message>
        <source>WSC</source>
        <translation>WSC</translation>
    </message>
    <message>
        <source>About</source>
        <translation>バージョン情報</translation>
    </message>
</context>
<context>
    <name>TabWSC</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>情報</translation>
    </message>
    <message>
        <source>Dump</source>
        <translation>ダンプ</translation>
    </message>
    <message>
        <source>Read RAM</source>
        <translation>RAM 読み込み</translation>
    </message>
    <message>
        <source>FLASH</source>
        <translation>FLASH 書き込み</translation>
    </message>
    <message>
        <source>Write RAM</source>
        <translation>RAM 書き込み</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>アップデート</translation>
    </message>
    <message>
        <source>Show cartridge information!</source>
        <translation>カートリッジの情報を表示します</translation>
    </message>
    <message>
        <source>Dump ROM from cartridge!</source>
        <translation>カートリッジから ROM をダンプします</translation>
    </message>
    <message>
        <source>Read SRAM from cartridge!</source>
        <translation>カートリッジから SRAM を読み込みます</translation>
    </message>
    <message>
        <source>Flash ROM to a writeable cartridge!</source>
        <translation>書き換え可能なカートリッジに ROM を書き込みます</translation>
    </message>
    <message>
        <source>Write SRAM to cartridge!</source>
        <translation>カートリッジに SRAM を書き込みます</translation>
    </message>
    <message>
        <source>Update Firmwaree!</source>
        <translation>ファームウェアを更新します</translation>
    </message>
    <message>
        <source>Can not found WSC Driver.</source>
        <translation>WSC リーダーが見つかりません。</translation>
    </message>
    <message>
        <source>Initialize device error.</source>
        <translation>デバイスの初期化に失敗しました。</translation>
    </message>
    <message>
        <source>Can not read cartridge footer.</source>
        <translation>カートリッジのフッターを読み込めません。</translation>
    </message>
    <message>
        <source>Can not detect cartridge infomation.</source>
        <translation>カートリッジ情報を検出できません: </translation>
    </message>
    <message>
        <source><byte value="xd"/>
--Flash cart information--</source>
        <translation><byte value="xd"/>
--フラッシュカートリッジ情報--</translation>
    </message>
    <message>
        <source>Unknow FLASH SIZE: </source>
        <translation>不明な FLASH サイズ: </translation>
    </message>
    <message>
        <source>.</source>
        <translation>.</translation>
    </message>
    <message>
        <source>FLASH SIZE: </source>
        <translation>FLASH サイズ: </translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>FLASH TYPE: LOW SPEED</source>
        <translation>FLASH タイプ: 低速</translation>
    </message>
    <message>
        <source>FLASH TYPE: HIGH SPEED</source>
        <translation>FLASH タイプ: 高速</translation>
    </message>
    <message>
        <source>FLASH TYPE: FAST SPEED</source>
        <translation>FLASH タイプ: 快速</translation>
    </message>
    <message>
        <source><byte value="xd"/>
--Game information--</source>
        <translation><byte value="xd"/>
--ゲーム情報--</translation>
    </message>
    <message>
        <source>ROM SIZE: </source>
        <translation>ROM サイズ: </translation>
    </message>
    <message>
        <source>RAM SIZE: </source>
        <translation>RAM サイズ: </translation>
    </message>
    <message>
        <source>B</source>
        <translation>バイト</translation>
    </message>
    <message>
        <source>RAM TYPE: </source>
        <translation>RAM タイプ: </translation>
    </message>
    <message>
        <source>Read ROM to...</source>
        <translation>ROM の保存先...</translation>
    </message>
    <message>
        <source>WS/WSC Rom (*.ws *.wsc)</source>
        <translation>WS/WSC ROM ファイル (*.ws *.wsc)</translation>
    </message>
    <message>
        <source>Reading data from ROM to file:</source>
        <translation>ROM のデータをファイルに読み込んでいます:</translation>
    </message>
    <message>
        <source>Read SRAM to...</source>
        <translation>SRAM の保存先...</translation>
    </message>
    <message>
        <source>WS/WSC Save (*.sav)</source>
        <translation>WS/WSC セーブデータ (*.sav)</translation>
    </message>
    <message>
        <source>Reading save to file:</source>
        <translation>セーブデータをファイルに読み込んでいます:</translation>
    </message>
    <message>
        <source>Get ROM File.</source>
        <translation>ROM ファイルを選択</translation>
    </message>
    <message>
        <source>WS/WSC ROM Files (*.ws *.wsc)</source>
        <translation>WS/WSC ROM ファイル (*.ws *.wsc)</translation>
    </message>
    <message>
        <source>Writing rom to cartridge from file:</source>
        <translation>ファイルから ROM をカートリッジに書き込んでいます:</translation>
    </message>
    <message>
        <source>Get Save File.</source>
        <translation>セーブファイルを選択</translation>
    </message>
    <message>
        <source>WS/WSC Save Files (*.sav)</source>
        <translation>WS/WSC セーブファイル (*.sav)</translation>
    </message>
    <message>
        <source>Writing save to cartridge from file:</source>
        <translation>ファイルからセーブデータをカートリッジに書き込んでいます:</translation>
    </message>
    <message>
        <source>File too large (2 GB or more) : </source>
        <translation>ファイルが大きすぎます (2 GB 以上): </translation>
    </message>
    <message>
        <source>&gt;Operation failure.</source>
        <translation>&gt;操作に失敗しました。</translation>
    </message>
    <message>
        <source>&gt;Success!</source>
        <translation>&gt;成功しました！</translation>
    </message>
    <message>
        <source>The firmware update must finish before the program can close.</source>
        <translation>ファームウェアの更新が完了するまでプログラムを終了できません。</translation>
    </message>
    <message>
        <source>Stopping the running operation. The program closes when it has stopped.</source>
        <translation>実行中の操作を停止しています。停止後にプログラムを終了します。</translation>
    </message>
    <message>
        <source>Zarvo Driver Series for WS/WSC 1.0 started.</source>
        <translation>Zarvo Driver Series for WS/WSC 1.0 を起動しました。</translation>
    </message>
</context>
<context>
    <name>WriteFlashThread</name>
    <message>
        <source>Error file size.</source>
        <translation>ファイルサイズが正しくありません。</translation>
    </message>
    <message>
        <source>File size is not a multiple of 64 KB : </source>
        <translation>ファイルサイズが 64 KB の倍数ではありません: </translation>
    </message>
    <message>
        <source>File too large (over 16 MB) : </source>
        <translation>ファイルが大きすぎます（16 MB 超）: </translation>
    </message>
    <message>
        <source>Can not open file : </source>
        <translation>ファイルを開けません: </translation>
    </message>
    <message>
        <source>File shorter than expected : </source>
        <translation>ファイルが想定より短くなっています: </translation>
    </message>
    <message>
        <source>Can not found WSC Driver.</source>
        <translation>WSC リーダーが見つかりません。</translation>
    </message>
    <message>
        <source>Initialize device error.</source>
        <translation>デバイスの初期化に失敗しました。</translation>
    </message>
    <message>
        <source>Can not flash rewriteable wsc cartridge.</source>
        <translation>書き換え可能な WSC カートリッジに書き込めません。</translation>
    </message>
    <message>
        <source>File too large for the flash chip : </source>
        <translation>フラッシュチップに対してファイルが大きすぎます: </translation>
    </message>
    <message>
        <source>, chip size : </source>
        <translation>、チップ容量: </translation>
    </message>
    <message>
        <source>Not enough memory.</source>
        <translation>メモリが不足しています。</translation>
    </message>
    <message>
        <source>Can not read device ID.</source>
        <translation>デバイス ID を読み取れません。</translation>
    </message>
    <message>
        <source>Eraseing rewriteable cartridge, please wait.</source>
        <translation>書き換え可能なカートリッジを消去しています。しばらくお待ちください。</translation>
    </message>
    <message>
        <source>Can not send erase command.</source>
        <translation>消去コマンドを送信できません。</translation>
    </message>
    <message>
        <source>Time out. connection is not good.</source>
        <translation>タイムアウトしました。接続が不安定です。</translation>
    </message>
    <message>
        <source>Eraseing finished, time : </source>
        <translation>消去完了、所要時間: </translation>
    </message>
    <message>
        <source>Start flashing,please wait</source>
        <translation>書き込みを開始しました。しばらくお待ちください</translation>
    </message>
    <message>
        <source>Flash write error at ROM bank : </source>
        <translation>ROM バンクへの書き込みエラー: </translation>
    </message>
    <message>
        <source>Time out! Please try stable burn/flash mode!</source>
        <translation>タイムアウトしました！安定書き込みモードをお試しください！</translation>
    </message>
    <message>
        <source>Flashing finished, time : </source>
        <translation>書き込み完了、所要時間: </translation>
    </message>
    <message>
        <source>Start checking,please wait</source>
        <translation>検証を開始しました。しばらくお待ちください</translation>
    </message>
    <message>
        <source>Read error at ROM bank : </source>
        <translation>ROM バンクの読み込みエラー: </translation>
    </message>
    <message>
        <source>Check error, bolock  :</source>
        <translation>検証エラー、ブロック: </translation>
    </message>
    <message>
        <source>Can not select ROM bank : </source>
        <translation>ROM バンクを選択できません: </translation>
    </message>
    <message>
        <source>File read error at offset : </source>
        <translation>ファイルの読み込みエラー、オフセット: </translation>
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
        <translation>セーブサイズエラー。</translation>
    </message>
    <message>
        <source>Save size not supported : </source>
        <translation>対応していないセーブサイズ: </translation>
    </message>
    <message>
        <source>Can not found WSC Driver.</source>
        <translation>WSC リーダーが見つかりません。</translation>
    </message>
    <message>
        <source>Initialize device error.</source>
        <translation>デバイスの初期化に失敗しました。</translation>
    </message>
    <message>
        <source>Not enough memory.</source>
        <translation>メモリが不足しています。</translation>
    </message>
    <message>
        <source>Start reading,please wait</source>
        <translation>読み込みを開始しました。しばらくお待ちください</translation>
    </message>
    <message>
        <source>Can not create file : </source>
        <translation>ファイルを作成できません: </translation>
    </message>
    <message>
        <source>Can not select SRAM bank : </source>
        <translation>SRAM バンクを選択できません: </translation>
    </message>
    <message>
        <source>Read error at SRAM bank : </source>
        <translation>SRAM バンクの読み込みエラー: </translation>
    </message>
    <message>
        <source>Write error to file : </source>
        <translation>ファイルへの書き込みエラー: </translation>
    </message>
    <message>
        <source>Read finished, time : </source>
        <translation>読み込み完了、所要時間: </translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ミリ秒</translation>
    </message>
    <message>
        <source>Can not open device.</source>
        <translation>デバイスを開けません。</translation>
    </message>
    <message>
        <source>Device in bootloader mode.</source>
        <translation>デバイスはブートローダーモードです。</translation>
    </message>
    <message>
        <source>Start reading,please wait...</source>
        <translation>読み込みを開始しました。しばらくお待ちください...</translation>
    </message>
    <message>
        <source>EEPROM read error.</source>
        <translation>EEPROM の読み込みエラー。</translation>
    </message>
    <message>
        <source>Read finished.</source>
        <translation>読み込み完了。</translation>
    </message>
</context>
<context>
    <name>WriteRamThread</name>
    <message>
        <source>Error file size.</source>
        <translation>ファイルサイズエラー。</translation>
    </message>
    <message>
        <source>File size not supported : </source>
        <translation>対応していないファイルサイズ: </translation>
    </message>
    <message>
        <source>Can not found WSC Driver.</source>
        <translation>WSC リーダーが見つかりません。</translation>
    </message>
    <message>
        <source>Initialize device error.</source>
        <translation>デバイスの初期化に失敗しました。</translation>
    </message>
    <message>
        <source>Not enough memory.</source>
        <translation>メモリが不足しています。</translation>
    </message>
    <message>
        <source>Start writing,please wait</source>
        <translation>書き込みを開始しました。しばらくお待ちください</translation>
    </message>
    <message>
        <source>Can not read file : </source>
        <translation>ファイルを読み込めません: </translation>
    </message>
    <message>
        <source>Can not select SRAM bank : </source>
        <translation>SRAM バンクを選択できません: </translation>
    </message>
    <message>
        <source>Write error at SRAM bank : </source>
        <translation>SRAM バンクの書き込みエラー: </translation>
    </message>
    <message>
        <source>Writing finished, time : </source>
        <translation>書き込み完了、所要時間: </translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ミリ秒</translation>
    </message>
    <message>
        <source>Start checking,please wait</source>
        <translation>検証を開始しました。しばらくお待ちください</translation>
    </message>
    <message>
        <source>Read error at SRAM bank : </source>
        <translation>SRAM バンクの読み込みエラー: </translation>
    </message>
    <message>
        <source>Check error, bolock  :</source>
        <translation>検証エラー、ブロック: </translation>
    </message>
    <message>
        <source>Can not open device.</source>
        <translation>デバイスを開けません。</translation>
    </message>
    <message>
        <source>Device in bootloader mode.</source>
        <translation>デバイスはブートローダーモードです。</translation>
    </message>
    <message>
        <source>Start writing,please wait...</source>
        <translation>書き込みを開始しました。しばらくお待ちください...</translation>
    </message>
    <message>
        <source>EEPROM write error at offset : </source>
        <translation>EEPROM の書き込みエラー、オフセット: </translation>
    </message>
    <message>
        <source>Write finished.</source>
        <translation>書き込み完了。</translation>
    </message>
</context>
<context>
    <name>UpFWThread</name>
    <message>
        <source>This build carries no reader firmware, so it cannot update the reader.</source>
        <translation>このビルドにはリーダーのファームウェアが含まれていないため、リーダーを更新できません。</translation>
    </message>
    <message>
        <source>Start Update firmware.</source>
        <translation>ファームウェアの更新を開始します。</translation>
    </message>
    <message>
        <source>Can not found dump device.</source>
        <translation>リーダーが見つかりません。</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>デバイス: </translation>
    </message>
    <message>
        <source>Not support your device: </source>
        <translation>このデバイスには対応していません: </translation>
    </message>
    <message>
        <source>Do not need update firmware: </source>
        <translation>ファームウェアの更新は不要です: </translation>
    </message>
    <message>
        <source>Reboot to bootloader mode, please wait...</source>
        <translation>ブートローダーモードで再起動しています。お待ちください...</translation>
    </message>
    <message>
        <source>Please try again.</source>
        <translation>もう一度やり直してください。</translation>
    </message>
    <message>
        <source>Bootloader not support.</source>
        <translation>このブートローダーには対応していません。</translation>
    </message>
    <message>
        <source>Start update firmware.</source>
        <translation>ファームウェアの書き込みを開始します。</translation>
    </message>
    <message>
        <source>Update init error.</source>
        <translation>更新の初期化に失敗しました。</translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation>更新中...</translation>
    </message>
    <message>
        <source>Update success for bank: </source>
        <translation>更新に成功しました。ページ: </translation>
    </message>
    <message>
        <source>Error Write Firmware: </source>
        <translation>ファームウェアの書き込みエラー。ページ: </translation>
    </message>
    <message>
        <source>Upgrade firmware failed!</source>
        <translation>ファームウェアの更新に失敗しました！</translation>
    </message>
    <message>
        <source>Update firmware successful.</source>
        <translation>ファームウェアの更新に成功しました。</translation>
    </message>
</context>
</TS>
